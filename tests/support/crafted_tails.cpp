#include "crafted_tails.h"

#include <random>

#include "ogg_builder.h"

namespace test {
namespace {

constexpr std::uint32_t rate = 44100;

std::string repeat(std::string_view unit, std::size_t size)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = unit[i % unit.size()];
    }
    return out;
}

std::string audio_page(std::uint64_t granule, std::string body, std::uint32_t serial = 0x4b455354)
{
    page_fields fields;
    fields.granule = granule;
    fields.serial = serial;
    fields.sequence = 1;
    fields.body = std::move(body);
    return build_page(fields);
}

// Each page holds the next inside its body, `depth` deep.
std::string nested(unsigned depth, std::uint64_t granule)
{
    std::string page = audio_page(granule, filler(20));
    for (unsigned i = 1; i < depth; ++i) {
        page = audio_page(granule + i * rate, filler(10, static_cast<std::uint8_t>(i)) + page + filler(7));
    }
    return page;
}

// Deterministic junk in which valid pages, false page starts and runs of them are scattered.
std::string scattered(std::uint32_t seed)
{
    std::mt19937 engine(seed);
    const auto random = [&] { return static_cast<std::uint32_t>(engine()); };
    std::string tail;
    while (tail.size() < 3000) {
        switch (random() % 5) {
        case 0:
            tail += audio_page(random() % 300 * rate, filler(random() % 200, static_cast<std::uint8_t>(seed)));
            break;
        case 1:
            tail += std::string("OggS\0", 5) + filler(random() % 40);
            break;
        case 2:
            tail += nested(2 + random() % 3, random() % 100 * rate + 1);
            break;
        case 3: {
            std::string page = audio_page(random() % 300 * rate, filler(random() % 100));
            tail += page.substr(0, page.size() - 1 - random() % 20);  // cut short
            break;
        }
        default:
            tail += repeat(std::string("OggS\0\xff\xff", 7), random() % 100);
        }
    }
    return tail;
}

}  // namespace

std::vector<tail_case> crafted_tails()
{
    const auto first = test::first_page(rate);
    const auto real = first + audio_page(200ULL * rate, filler(300));
    const std::string fake_header = std::string("OggS\0", 5) + std::string(21, '\0') + std::string(256, '\xff');
    std::vector<tail_case> all{
        {"RunOfClaimsOfThirtyTwoKilobytes", first + repeat(std::string("OggS\0\xff\xff", 7), 3000)},
        {"RunOfClaimsAfterARealPage", real + repeat(std::string("OggS\0\xff\xff", 7), 3000)},
        {"RunOfPageStarts", first + repeat(std::string("OggS\0", 5), 3000)},
        {"RunOfPageStartsAfterARealPage", real + repeat(std::string("OggS\0", 5), 3000)},
        {"FakeHeadersClaimingTheLargestBody", real + repeat(fake_header, 282 * 10)},
        {"PagesNestedFourDeep", first + nested(4, 100ULL * rate)},
        {"PagesNestedAfterARealPage", real + nested(3, 100ULL * rate)},
        {"RealPageInsideAFalseStart", first + std::string("OggS\0", 5) + filler(21) + audio_page(7ULL * rate, filler(30))},
        // Another stream's pages whose packets are full of patterns that begin a stream, one with a
        // whole page of this stream inside: each lies inside a page, so none is the last page.
        {"OtherStreamPagesFullOfBeginnings",
         real + audio_page(0, repeat(std::string("OggS\0\x02\xff", 7), 3003), 0x76696465) +
             audio_page(0, repeat(std::string("OggS\0\x02\xff", 7), 1001) + audio_page(9ULL * rate, filler(50)) +
                               repeat(std::string("OggS\0\x02\xff", 7), 1001), 0x76696465) +
             audio_page(0, repeat(std::string("OggS\0\x02\xff", 7), 3003), 0x76696465)},
    };
    // Another stream's page of format version 1 with a whole page of this stream inside it: libogg
    // takes the outer one for a page, so the inner one is no page and is not patched.
    page_fields version_one;
    version_one.capture = std::string("OggS\x01", 5);
    version_one.serial = 0x76696465;
    version_one.sequence = 1;
    version_one.body = filler(30) + audio_page(9ULL * rate, filler(50)) + filler(30);
    all.push_back({"PageInsideAPageOfVersionOne", real + build_page(version_one)});
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::string name = "Scattered";
        name += std::to_string(seed);
        all.push_back({name, real + scattered(seed)});
    }
    return all;
}

}  // namespace test
