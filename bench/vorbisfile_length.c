/* Opens a file with libvorbisfile, as players built on it do, and prints the length it finds:
 * the other reader whose time the benchmark sets beside kestrune's. */
#include <stdio.h>
#include <vorbis/vorbisfile.h>

int main(int argc, char* argv[])
{
    OggVorbis_File file;
    if (argc != 2 || ov_fopen(argv[1], &file) != 0) {
        fprintf(stderr, "usage: vorbisfile_length <file.ogg>, which libvorbisfile must open\n");
        return 1;
    }
    printf("%lld samples, %f s\n", (long long)ov_pcm_total(&file, -1), ov_time_total(&file, -1));
    ov_clear(&file);
    return 0;
}
