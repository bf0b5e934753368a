/* The floor of one assembler run: the least work any two-pass assembler of
 * the same source has to do, done with plain C stdio.
 *
 *   floor OUTPUT BYTES LINES SOURCE...
 *
 * reads every SOURCE twice, line by line with fgets (the two passes), and
 * writes OUTPUT line by line with fprintf: LINES lines of BYTES bytes in all
 * (the listing's size and line count), each ended by CR LF. The text of an
 * output line is cut from the source lines of the second reading, so every
 * byte written comes from a byte read, as in a listing.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int read_all(const char *path, char *line, size_t size, unsigned long *sum) {
    FILE *f = fopen(path, "rb");
    if (f == NULL) {
        perror(path);
        return 0;
    }
    while (fgets(line, (int)size, f) != NULL) *sum += (unsigned char)line[0];
    fclose(f);
    return 1;
}

int main(int argc, char **argv) {
    char line[512];
    char text[512];
    unsigned long sum = 0;
    if (argc < 5) {
        fprintf(stderr, "usage: floor OUTPUT BYTES LINES SOURCE...\n");
        return 2;
    }
    const unsigned long long bytes = strtoull(argv[2], NULL, 10);
    const unsigned long long lines = strtoull(argv[3], NULL, 10);
    if (lines == 0 || bytes < 2 * lines) {
        fprintf(stderr, "floor: need at least 2 bytes per line\n");
        return 2;
    }
    /* Pass 1. */
    for (int i = 4; i < argc; ++i) {
        if (!read_all(argv[i], line, sizeof line, &sum)) return 1;
    }
    /* Pass 2 with the listing. */
    FILE *out = fopen(argv[1], "wb");
    if (out == NULL) {
        perror(argv[1]);
        return 1;
    }
    unsigned long long written = 0;
    unsigned long long listed = 0;
    for (int i = 4; i < argc; ++i) {
        FILE *f = fopen(argv[i], "rb");
        if (f == NULL) {
            perror(argv[i]);
            return 1;
        }
        while (fgets(line, (int)sizeof line, f) != NULL || (i == argc - 1 && listed < lines)) {
            if (listed == lines) continue;
            /* This line's share of what is left, at most the buffer. */
            unsigned long long want = (bytes - written) / (lines - listed);
            if (listed + 1 == lines) want = bytes - written;
            if (want > sizeof text - 1) want = sizeof text - 1;
            size_t have = strcspn(line, "\r\n");
            size_t body = (size_t)want - 2;
            for (size_t k = 0; k < body; ++k) text[k] = k < have ? line[k] : ' ';
            text[body] = '\0';
            fprintf(out, "%s\r\n", text);
            written += body + 2;
            ++listed;
            if (feof(f)) line[0] = '\0';
        }
        fclose(f);
    }
    if (fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return sum == 0xFFFFFFFFFFUL ? 3 : 0;
}
