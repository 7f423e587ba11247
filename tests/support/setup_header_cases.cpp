#include "setup_header_cases.h"

namespace test {

std::vector<setup_case> setup_cases()
{
    // Each call starts from fresh defaults, so no case sees another's change.
    const auto with = [](auto change) {
        setup_fields fields;
        change(fields);
        return fields;
    };
    // Floor 0 needs a book with a value mapping.
    const auto floor0 = [&](auto change) {
        // The two settings come before `change`, which lets a case take one back: the case without
        // value mapping sets `book_lookup` to 0 again and keeps floor type 0.
        return with([&](setup_fields& f) {
            f.floor_type = 0;
            f.book_lookup = 1;
            change(f);
        });
    };
    // `count` distinct X values in partitions of `dimension` values each.
    const auto x_values = [&](std::uint32_t dimension, std::uint32_t count) {
        // The default value 64 has to be cleared first, because a run of 63 values from 2 ends at
        // 64 and would repeat it. Starting at 2 also keeps clear of 0, which floor 1 holds
        // implicitly. `count` should be a multiple of `dimension`: 63 values make 21 partitions of
        // 3, and 64 make 16 of 4, both within the 5-bit partition count, which 63 partitions of
        // one value would exceed.
        return with([&](setup_fields& f) {
            f.floor1_class_dimension = dimension;
            f.floor1_x.clear();
            for (std::uint32_t x = 2; x < 2 + count; ++x) {
                f.floor1_x.push_back(x);
            }
        });
    };
    // The only codebook is book 0, so index 1 is out of range, and for the subclass book, stored
    // plus one, that is 2. It has two entries and one dimension, so a classbook can tell two
    // classifications apart: 2 is accepted and 3 refused. Cases on a residue book's index switch
    // `book_lookup` on, which leaves the index as the one thing wrong. The pair with 63 and 64 X
    // values stands on either side of the limit of 65, which counts the two implicit points. A new
    // case should likewise break a single rule.
    return {
        {"Accepted", "4.2.4", {}, true},
        {"FloorZeroAccepted", "6.2.1", floor0([](setup_fields&) {}), true},
        {"CoupledChannelsAccepted", "4.2.4", with([](setup_fields& f) { f.mapping_coupling = {{0, 1}}; }), true},
        {"TwoSubmapsAccepted", "4.2.4", with([](setup_fields& f) { f.mapping_submaps = 2; f.mapping_channel_submap = 1; }), true},
        {"FloorOneMasterBookAccepted", "7.2.2", with([](setup_fields& f) { f.floor1_master_book = 0; }), true},
        {"ResidueBookAccepted", "8.6.1", with([](setup_fields& f) { f.book_lookup = 1; f.residue_book = 0; }), true},
        {"TwoClassificationsAccepted", "8.6.1", with([](setup_fields& f) { f.residue_classifications = 2; }), true},

        {"CodebookLookupTypeThree", "3.2.1", with([](setup_fields& f) { f.book_lookup = 3; }), false},
        {"TimeTransformNotZero", "4.2.4", with([](setup_fields& f) { f.time_type = 1; }), false},
        {"FloorTypeTwo", "4.2.4", with([](setup_fields& f) { f.floor_type = 2; }), false},
        {"FloorZeroOrderZero", "6.2.1", floor0([](setup_fields& f) { f.floor0_order = 0; }), false},
        {"FloorZeroRateZero", "6.2.1", floor0([](setup_fields& f) { f.floor0_rate = 0; }), false},
        {"FloorZeroBarkMapSizeZero", "6.2.1", floor0([](setup_fields& f) { f.floor0_bark_map_size = 0; }), false},
        {"FloorZeroBookOutOfRange", "6.2.1", floor0([](setup_fields& f) { f.floor0_book = 1; }), false},
        {"FloorZeroBookWithoutValueMapping", "6.2.1", floor0([](setup_fields& f) { f.book_lookup = 0; }), false},
        {"FloorZeroBookOfNoDimension", "6.2.1", floor0([](setup_fields& f) { f.book_dimensions = 0; }), false},
        {"FloorOneSubclassBookOutOfRange", "7.2.2", with([](setup_fields& f) { f.floor1_subclass_book = 2; }), false},
        {"FloorOneMasterBookOutOfRange", "7.2.2", with([](setup_fields& f) { f.floor1_master_book = 1; }), false},
        {"FloorOneRepeatedX", "7.2.2", with([](setup_fields& f) { f.floor1_x = {64, 64}; }), false},
        {"FloorOneXAtZero", "7.2.2", with([](setup_fields& f) { f.floor1_x = {0}; }), false},
        {"FloorOneSixtyThreeXValuesAccepted", "7.2.2", x_values(3, 63), true},
        {"FloorOneSixtyFourXValues", "7.2.2", x_values(4, 64), false},
        {"ResidueTypeThree", "4.2.4", with([](setup_fields& f) { f.residue_type = 3; }), false},
        {"ResidueClassbookOutOfRange", "8.6.1", with([](setup_fields& f) { f.residue_classbook = 1; }), false},
        {"ResidueBookOutOfRange", "8.6.1", with([](setup_fields& f) { f.book_lookup = 1; f.residue_book = 1; }), false},
        {"ResidueBookWithoutValueMapping", "8.6.1", with([](setup_fields& f) { f.residue_book = 0; }), false},
        {"ResidueClassificationsBeyondClassbook", "8.6.1", with([](setup_fields& f) { f.residue_classifications = 3; }), false},
        {"ResidueClassbookOfNoDimension", "8.6.1", with([](setup_fields& f) { f.book_dimensions = 0; }), false},
        {"CouplingChannelsEqual", "4.2.4", with([](setup_fields& f) { f.mapping_coupling = {{1, 1}}; }), false},
        {"MappingReservedBitsSet", "4.2.4", with([](setup_fields& f) { f.mapping_reserved = 1; }), false},
        {"ChannelSubmapOutOfRange", "4.2.4", with([](setup_fields& f) { f.mapping_submaps = 2; f.mapping_channel_submap = 2; }), false},
        {"MappingFloorOutOfRange", "4.2.4", with([](setup_fields& f) { f.mapping_floor = 1; }), false},
        {"MappingResidueOutOfRange", "4.2.4", with([](setup_fields& f) { f.mapping_residue = 1; }), false},
        {"ModeWindowTypeOne", "4.2.4", with([](setup_fields& f) { f.mode_window = 1; }), false},
        {"ModeTransformTypeOne", "4.2.4", with([](setup_fields& f) { f.mode_transform = 1; }), false},
        {"ModeMappingOutOfRange", "4.2.4", with([](setup_fields& f) { f.mode_mapping = 1; }), false},
        {"FramingBitClear", "4.2.4", with([](setup_fields& f) { f.framing = 0; }), false},
    };
}

}  // namespace test
