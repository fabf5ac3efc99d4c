/* Opens an Ogg Vorbis file with the bare stb_vorbis that it is built with:
   exit code 0 when the file is refused, 1 when it opens. */
#include <stdio.h>
#include <stb_vorbis.h>

int main(int argc, char **argv) {
    int error = 0;
    stb_vorbis *vorbis;
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE.ogg\n", argv[0]);
        return 2;
    }
    vorbis = stb_vorbis_open_filename(argv[1], &error, NULL);
    if (!vorbis) return 0;
    stb_vorbis_close(vorbis);
    return 1;
}
