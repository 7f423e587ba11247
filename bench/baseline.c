/* The least any tool doing this job must do: open the file for update, read its first 4 KiB and
 * its last 66 KiB, and write 282 bytes back. kestrune's whole run is timed against it. */
#include <stdio.h>
#include <string.h>

int main(int argc, char* argv[])
{
    static unsigned char head[4096];
    static unsigned char tail[66 * 1024];
    FILE* file = argc > 1 ? fopen(argv[1], "r+b") : NULL;
    if (file == NULL) {
        return 1;
    }
    size_t got = fread(head, 1, sizeof head, file);
    fseek(file, -(long)sizeof tail, SEEK_END);
    got += fread(tail, 1, sizeof tail, file);
    fseek(file, -(long)sizeof tail, SEEK_END);
    memcpy(tail, head, 282);
    got += fwrite(tail, 1, 282, file);
    return fclose(file) == 0 && got > 0 ? 0 : 1;
}
