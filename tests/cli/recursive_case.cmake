# A folder tree restored by one run of `--restore -r`: the Ogg files below it, in name order, each
# with its path (separators shown as "/" here), a refused one among them, and the count at the end.
#   cmake -DTOOL=<exe> [-DEMULATOR=<command|arg|...>] -DDATA=<data/cli> -DSAMPLE=<3 s fixture>
#         -DWORK_DIR=<dir> -P recursive_case.cmake
include(${CMAKE_CURRENT_LIST_DIR}/expect.cmake)
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")  # a command and its arguments
file(REMOVE_RECURSE "${WORK_DIR}")
set(names music/b.ogg music/a/Song.OGA music/a/z/riff.ogg music/c.ogg)
set(inputs "${DATA}/patched/oggenc-44100-stereo-3s.ogg" "${DATA}/patched/oggenc-44100-stereo-3s.ogg"
    "${DATA}/riff.ogg" "${SAMPLE}")
set(afters "${DATA}/restored/oggenc-44100-stereo-3s.ogg" "${DATA}/restored/oggenc-44100-stereo-3s.ogg"
    "${DATA}/riff.ogg" "${SAMPLE}")
foreach(name input IN ZIP_LISTS names inputs)
    get_filename_component(folder "${WORK_DIR}/${name}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${input}" "${WORK_DIR}/${name}")
endforeach()
file(WRITE "${WORK_DIR}/music/notes.txt" "not an ogg file\n")

execute_process(COMMAND ${EMULATOR} "${TOOL}" --restore -r music
    WORKING_DIRECTORY "${WORK_DIR}" TIMEOUT 30 OUTPUT_VARIABLE output RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" output "${output}")
string(REPLACE "\\" "/" output "${output}")
set(restored "Audio sample rate is 44100.\nStored length:105.000 seconds.\nAudio length:3.001 seconds.\nOgg file restored to the length of its audio.\n")
set(expected "music/a/Song.OGA:\n${restored}" "music/a/z/riff.ogg:\nNot a valid ogg header.\n" "music/b.ogg:\n${restored}"
    "music/c.ogg:\nAudio sample rate is 44100.\nStored length:3.000 seconds.\nAudio length:3.001 seconds.\n"
    "Ogg file unchanged: its stored length agrees with the audio.\n" "4 files: 2 restored, 1 unchanged, 1 failed.\n")
string(JOIN "" expected ${expected})
expect_run("${status}" "${output}" 1 "${expected}")
expect_files("${WORK_DIR}" "${names}" "${afters}")
