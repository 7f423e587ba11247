#!/usr/bin/env bash
# kestrune --json on a table of cases across the modes and outcomes. Each case runs in a folder of
# its own; its lines must validate against the schema (ajv), its summary's status must be the exit
# status and the same as without --json, standard error must keep one reason line for each refused
# file and unread folder, and a jq check must hold over the lines, given as the array $lines, with what libogg,
# libvorbis and libvorbisfile make of the file before the run ($ref) and after it ($after).
# Usage: json_cases.sh TOOL REFERENCE_LENGTHS PRINT_REPORTS SCHEMA VALIDATOR_DIR DATA WORK [EMULATOR]
# A cross build's programs run under EMULATOR, its words joined by "|"; ajv and jq are this machine's.
set -euo pipefail
tool=$1 reference=$2 print_reports=$3 schema=$4 validator=$5 data=$6 work=$7 emulator=${8:-}
rm -rf "$work"
mkdir -p "$work"
if [ -n "$emulator" ]; then
    IFS='|' read -r -a emulator_words <<<"$emulator"
    mkdir -p "$work/bin"
    for program in tool reference print_reports; do
        printf '#!/bin/sh\nexec %s %s "$@"\n' "$(printf '%q ' "${emulator_words[@]}")" "$(printf '%q' "${!program}")" \
            >"$work/bin/$program"
        chmod +x "$work/bin/$program"
        printf -v "$program" '%s' "$work/bin/$program"
    done
fi
sample=$data/oggenc-44100-stereo-3s.ogg
bad_name=$(printf 'caf\xe9.ogg')  # Latin-1, no valid UTF-8
failed=0

# Setups, run in the case's folder: the file each case works on is song.ogg.
one() { cp "$1" song.ogg; }
patched() { cp "$1" song.ogg && "$tool" song.ogg >/dev/null; }
damaged() { cp "$1" song.ogg && printf '\377\377\377\377' | dd of=song.ogg bs=1 seek="$2" conv=notrunc 2>/dev/null; }
walk() {
    mkdir -p songs/b
    cp "$sample" songs/a.ogg
    cp "$sample" songs/b/c.ogg && "$tool" songs/b/c.ogg >/dev/null
    cp "$sample" "songs/$bad_name"
    cp "$data/cli/speex.ogg" songs/speex.ogg
    echo notes >songs/notes.txt
    ln songs/a.ogg songs/b/hard.ogg  # the same file again, handled once
    ln -s ../a.ogg songs/b/link.ogg
}

# check NAME 'SETUP' 'JQ CHECK' ARGUMENTS...
check() {
    local name=$1 setup=$2 condition=$3
    shift 3
    local dir=$work/$name
    mkdir -p "$dir/json" "$dir/text"
    (cd "$dir/json" && eval "$setup")
    (cd "$dir/text" && eval "$setup")
    local ref='{}' after='{}' status=0 text_status=0
    if [ -f "$dir/json/song.ogg" ]; then
        ref=$("$reference" "$dir/json/song.ogg" 2>/dev/null || echo '{}')
    fi
    (cd "$dir/json" && "$tool" --json "$@" >out.jsonl 2>err.txt) || status=$?
    (cd "$dir/text" && "$tool" "$@" >out.txt 2>err.txt) || text_status=$?
    if [ -f "$dir/json/song.ogg" ]; then
        after=$("$reference" "$dir/json/song.ogg" 2>/dev/null || echo '{}')
    fi
    local problem=""
    if ! node "$validator/validate.mjs" "$schema" "$dir/json/out.jsonl" >"$dir/schema.txt"; then
        problem="does not validate: $(cat "$dir/schema.txt")"
    elif [ "$status" != "$text_status" ]; then
        problem="status $status with --json, $text_status without"
    elif ! jq -e -s --argjson status "$status" --argjson errors "$(wc -l <"$dir/json/err.txt")" '
            (.[-1] | .type == "summary" and .status == $status) and
            ([.[] | select(.type == "folder" or (.type == "file" and (.outcome == "refused" or .outcome == "not_vorbis")))]
                | length) == $errors' \
            "$dir/json/out.jsonl" >/dev/null; then
        problem="the summary's status or standard error's lines do not match (status $status)"
    elif ! jq -e -s --argjson ref "$ref" --argjson after "$after" ". as \$lines | $condition" \
            "$dir/json/out.jsonl" >/dev/null; then
        problem="fails: $condition"
    fi
    if [ -n "$problem" ]; then
        echo "FAIL $name: $problem"
        echo "  lines:"; sed 's/^/    /' "$dir/json/out.jsonl"
        echo "  reference before: $ref, after: $after"
        failed=1
    else
        echo "ok $name"
    fi
}

# The first file's object, and positions as libogg and libvorbisfile read them.
file='([$lines[] | select(.type == "file")][0])'
same_page="$file.sample_rate == \$ref.sample_rate and $file.last_page_offset == \$ref.last_page_offset and
    $file.stored.position == \$ref.stored and $file.start == \$ref.start"
close='(. < 1e-9 and . > -1e-9)'

check patched 'one "$sample"' "$file.outcome == \"patched\" and $same_page and
    ($file.stored.seconds - \$ref.seconds | $close) and
    $file.written == {position: \$after.stored, seconds: 105} and \$after.seconds == 105 and
    \$lines[0] == {type: \"write\", path: {text: \"song.ogg\"}, mode: \"patch\",
        last_page_offset: \$ref.last_page_offset, position: \$after.stored} and (\$lines | length) == 3" song.ogg
check patched_from_a_later_start 'one "$data/oggz-chop-8000-mono-from-10s.ogg"' "$file.outcome == \"patched\" and
    $same_page and $file.start > 0 and $file.written.position == \$after.stored and \$after.seconds == 105" song.ogg
check agrees 'one "$sample"' "$file.outcome == \"agrees\" and $same_page and
    $file.audio.position == \$ref.audio and \$lines[-1].agrees == 1" --check song.ogg
check differs 'patched "$sample"' "$file.outcome == \"differs\" and $same_page and $file.stored.seconds == 105 and
    $file.audio.position == \$ref.audio and \$lines[-1].differs == 1" --check song.ogg
check restored 'patched "$sample"' "$file.outcome == \"restored\" and $same_page and
    $file.written.position == \$ref.audio and \$after.stored == \$ref.audio and
    \$lines[0].type == \"write\" and \$lines[0].position == \$ref.audio and
    ($file.written.seconds - \$after.seconds | $close)" --restore song.ogg
check unchanged 'one "$data/vlc-44100-stereo-4s.ogg"' "$file.outcome == \"unchanged\" and $same_page and
    $file.start == 83 and ($file | has(\"written\") | not) and \$after == \$ref and
    ([\$lines[] | select(.type == \"write\")] | length) == 0" --restore song.ogg

# Each kind of refusal: its cause, its line, the system's reason where there is one.
refused() {  # refused CAUSE MESSAGE: the jq check for a refusal
    echo "$file.outcome == \"refused\" and $file.refusal.cause == \"$1\" and $file.refusal.message == \"$2\" and
        \$lines[-1].refused == 1"
}
check missing ':' "$(refused cannot_open 'Could not open file.') and ($file.refusal.error | length > 0)" gone.ogg
check folder_without_r 'mkdir songs' "$(refused cannot_open 'Could not open file.') and
    ($file.refusal.error | length > 0)" --check songs
check twenty_bytes 'one "$data/cli/twenty-bytes.ogg"' "$(refused cannot_read_header 'Could not read ogg header.')" song.ogg
check not_ogg 'one "$data/cli/riff.ogg"' "$(refused not_ogg 'Not a valid ogg header.') and
    ($file.refusal | has(\"codec\") | not)" song.ogg
check not_vorbis 'one "$data/cli/vorbis-version-1.ogg"' "$(refused not_vorbis 'Not a valid ogg-vorbis header.')" song.ogg
check speex_by_name 'one "$data/cli/speex.ogg"' "$file.outcome == \"refused\" and $file.refusal.codec == \"speex\"" --restore song.ogg
# Opus: positions at 48 kHz, lengths from the start and the pre-skip, which the position written adds.
check opus_patch 'one "$data/cli/opus.ogg"' "$file.outcome == \"patched\" and $file.codec == \"opus\" and
    $file.sample_rate == 48000 and $file.pre_skip == 312 and $file.input_rate == 48000 and
    $file.written.position == 312 + 48000 * 105 and $file.written.seconds == 105 and
    $file.stored.seconds == (48000 - 312) / 48000" song.ogg
check no_last_page 'one "$data/cli/first-page-only.ogg"' "$(refused no_last_page 'Could not find last ogg page.') and
    $file.sample_rate == 44100" song.ogg
check chained 'one "$data/oggenc-chained-44100-22050.ogg"' "$(refused chained 'Chained ogg files are not supported.') and
    $file.sample_rate == 44100 and ($file | has(\"audio\") | not)" --check song.ogg
check unmeasured 'damaged "$data/oggenc-8000-mono-120s.ogg" 20000' "$(refused unmeasured 'Could not measure the audio length.')
    and $file.stored.position == 960000 and ($file | has(\"audio\") | not)" --check song.ogg
# The start is learnt by the forward read even where the end is not, and the lengths count from it.
check unmeasured_late_start 'damaged "$data/oggz-chop-8000-mono-from-10s.ogg" 8000' "$(refused unmeasured \
    'Could not measure the audio length.') and $file.start == 65280 and
    $file.stored.seconds == ($file.stored.position - 65280) / 8000" --check song.ogg

# A walk: a file per line in the walk's order, a name that is no UTF-8 given as its bytes, another
# codec passed over, the same file reached again through a hard link and a link, and the counts.
check walk 'walk' "[\$lines[] | select(.type == \"file\") | .path.text // \"bytes\"] ==
        [\"songs/a.ogg\", \"songs/b/c.ogg\", \"songs/b/hard.ogg\", \"songs/b/link.ogg\", \"bytes\", \"songs/speex.ogg\"] and
    [\$lines[] | select(.type == \"file\") | .outcome] ==
        [\"agrees\", \"differs\", \"same_file\", \"same_file\", \"agrees\", \"not_vorbis\"] and
    [\$lines[] | select(.outcome == \"same_file\") | .same_as] == [{text: \"songs/a.ogg\"}, {text: \"songs/a.ogg\"}] and
    (\$lines[-1] | .files == 4 and .agrees == 2 and .differs == 1 and .not_vorbis == 1 and .refused == 0)" --check -r songs
# The file patched already is patched again without a write, and announces none.
check walk_patch 'walk' "(\$lines[-1] | .mode == \"patch\" and .files == 4 and .patched == 3 and .not_vorbis == 1) and
    [\$lines[] | select(.type == \"write\") | .path.text // \"bytes\"] == [\"songs/a.ogg\", \"bytes\"]" -r songs

# The bytes of a name that is no UTF-8 come back exactly.
name_bytes=$(jq -r 'select(.path.bytes) | .path.bytes' "$work/walk/json/out.jsonl" | base64 -d | od -An -tx1 | tr -d ' \n')
expected_bytes=$(printf 'songs/%s' "$bad_name" | od -An -tx1 | tr -d ' \n')
if [ "$name_bytes" = "$expected_bytes" ]; then
    echo "ok walk: the name's bytes"
else
    echo "FAIL walk: the name's bytes are $name_bytes, not $expected_bytes"
    failed=1
fi
# Every cause the engine can give, the ones no file here reaches too (a failed read or write, a file
# changed while it is read): each validates, with its own line.
"$print_reports" >"$work/causes.jsonl"
if node "$validator/validate.mjs" "$schema" "$work/causes.jsonl" >"$work/causes.txt" &&
    jq -e -s '[.[:10][] | .refusal.cause] == ["cannot_open", "cannot_read_header", "not_ogg", "not_vorbis", "no_last_page",
            "cannot_read_last_header", "chained", "unmeasured", "write_failed", "changed"] and
        ([.[:10][] | .refusal.message] | unique | length) == 9 and
        .[8].refusal.error != null and (.[8] | has("written") | not) and
        [.[10:][] | .refusal.codec] == ["flac", "speex", "theora", "daala", "dirac", "vp8", "kate", "cmml",
            "skeleton", "unknown"]' "$work/causes.jsonl" >/dev/null; then
    echo "ok every cause and codec"
else
    echo "FAIL every cause and codec:"; cat "$work/causes.txt" "$work/causes.jsonl"
    failed=1
fi
exit $failed
