/* The line counter: the least work that finds every line end of a file,
 * the yardstick of reading one very long line. It reads the file in
 * windows with read(2), finds each line feed with the C library's memchr
 * and prints how many it found.
 *
 *   line_count FILE
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: line_count FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  static char window[1 << 16];
  unsigned long long lines = 0;
  for (;;) {
    const ssize_t got = read(fd, window, sizeof window);
    if (got < 0) {
      perror(argv[1]);
      return 1;
    }
    if (got == 0) break;
    const char *p = window;
    const char *const end = window + got;
    while ((p = memchr(p, '\n', (size_t)(end - p))) != NULL) {
      ++lines;
      ++p;
    }
  }
  close(fd);
  printf("%llu\n", lines);
  return 0;
}
