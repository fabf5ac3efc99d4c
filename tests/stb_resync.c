/* Decodes an Ogg Vorbis file with the bare stb_vorbis that it is built
   with, through its pushdata interface, flushed right after the headers:
   the decoder then finds its place again by the pages' checksums, as it
   does after a seek or a packet that fails. Exit code 0 when it decodes
   samples so, 1 when not. */
#include <stdio.h>
#include <stdlib.h>
#include <stb_vorbis.h>

static unsigned char *read_file(const char *name, int *size) {
    FILE *file = fopen(name, "rb");
    unsigned char *data = NULL;
    long length;
    if (!file) return NULL;
    if (fseek(file, 0, SEEK_END) == 0 && (length = ftell(file)) > 0 && fseek(file, 0, SEEK_SET) == 0) {
        data = malloc((size_t) length);
        if (data && fread(data, 1, (size_t) length, file) != (size_t) length) {
            free(data);
            data = NULL;
        }
        *size = (int) length;
    }
    fclose(file);
    return data;
}

int main(int argc, char **argv) {
    int size = 0, used = 0, error = 0, at, channels, samples;
    long decoded = 0;
    float **output;
    unsigned char *data;
    stb_vorbis *vorbis;
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE.ogg\n", argv[0]);
        return 2;
    }
    data = read_file(argv[1], &size);
    if (!data) return 1;
    vorbis = stb_vorbis_open_pushdata(data, size, &used, &error, NULL);
    if (vorbis) {
        stb_vorbis_flush_pushdata(vorbis);
        for (at = used; at < size; at += used) {
            used = stb_vorbis_decode_frame_pushdata(vorbis, data + at, size - at, &channels, &output, &samples);
            if (used == 0) break;
            decoded += samples;
        }
        stb_vorbis_close(vorbis);
    }
    free(data);
    return decoded > 0 ? 0 : 1;
}
