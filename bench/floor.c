/* The floor: the least work that gives lpplot's bytes for the benchmark
 * runs. It reads the data file with read(2), finds each row's values with a
 * hand-written scan, judges every one of them by the number grammar and
 * converts only those a curve uses, maps the
 * points to cells in the x87's 80-bit arithmetic, renders the labels and the
 * table's numbers from their exact decimal values, and writes each
 * destination's bytes with one write(2).
 *
 * It assumes well-formed input of the benchmark's shapes: rows of numbers
 * separated by blanks (no null values, repeats or slashes), each row on its
 * own line and holding at least as many values as the first one, at most
 * 3000 rows, ranges that are not zero and that a float holds. What it can
 * tell is not so it refuses (exit status 3) instead of guessing. Its output
 * is checked against lpplot's by bench/run; its instruction counts, recorded
 * in bench/README.md, are the yardstick of lpplot's budgets, so it changes
 * only in a change of its own.
 *
 *   lpplot_floor FILE [-x COL] [-y COL...] [-c COL] [-n] [-o OUTPUT]
 */
#include <fcntl.h>
#include <float.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

__extension__ typedef unsigned __int128 u128;

enum { kPoints = 3000, kRowValues = 100, kCurves = 10, kFirstLineChars = 800 };

static void refuse(const char *why) {
  fprintf(stderr, "lpplot_floor: %s\n", why);
  exit(3);
}

/* ---- the data file ----------------------------------------------------- */

static char *read_whole_file(const char *name, size_t *size) {
  const int fd = open(name, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) refuse("cannot open the data file");
  char *text = malloc((size_t)st.st_size + 1);
  if (text == NULL) refuse("out of memory");
  size_t have = 0;
  for (;;) {
    const ssize_t got = read(fd, text + have, (size_t)st.st_size - have);
    if (got < 0) refuse("cannot read the data file");
    if (got == 0) break;
    have += (size_t)got;
  }
  close(fd);
  text[have] = '\0'; /* stops every scan */
  *size = have;
  return text;
}

/* Bytes that end a value: blank, tab, the line ends, comma, slash, NUL. */
static unsigned char ends_value[256];

static void init_tables(void) {
  const char stops[] = " \t\r\n,/";
  for (const char *s = stops; *s; ++s) ends_value[(unsigned char)*s] = 1;
  ends_value[0] = 1;
}

static const double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/* The number at p: [sign] digits [. digits] [exponent], the exponent a letter
 * E, e, D or d with an optional sign, or a sign alone, and digits. It must
 * end at a byte that ends a value. Converted to the nearest double, then to
 * the nearest float. Returns the end, or NULL for a value that is none. */
static inline const char *parse_number(const char *p, float *out) {
  int negative = 0;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t digits = 0;
  const char *const first = p;
  for (;; ++p) {
    const unsigned d = (unsigned char)*p - '0';
    if (d > 9) break;
    digits = digits * 10 + d;
  }
  long count = p - first;
  int power = 0;
  if (*p == '.') {
    const char *const fraction = ++p;
    for (;; ++p) {
      const unsigned d = (unsigned char)*p - '0';
      if (d > 9) break;
      digits = digits * 10 + d;
    }
    power = -(int)(p - fraction);
    count -= power;
  }
  if (count > 18) return NULL; /* the benchmark's numbers have at most 9 digits */
  if (!ends_value[(unsigned char)*p]) {
    const char c = *p;
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++p;
    else if (c != '+' && c != '-') return NULL;
    int exponent_negative = 0;
    if (*p == '+' || *p == '-') exponent_negative = *p++ == '-';
    int exponent = 0;
    const char *const exponent_first = p;
    for (;; ++p) {
      const unsigned d = (unsigned char)*p - '0';
      if (d > 9) break;
      if (exponent < 100000) exponent = exponent * 10 + (int)d;
    }
    if (p == exponent_first || !ends_value[(unsigned char)*p]) return NULL;
    power += exponent_negative ? -exponent : exponent;
  }
  double value;
  if (power <= 0 && power >= -22) {
    value = (double)(int64_t)digits / kExactPowers[-power]; /* below 10^18 */
  } else if (power > 0 && power <= 22 && digits <= (UINT64_C(1) << 53)) {
    value = (double)(int64_t)digits * kExactPowers[power];
  } else if (digits == 0) {
    value = 0;
  } else {
    char text[48];
    snprintf(text, sizeof text, "%llue%d", (unsigned long long)digits, power);
    value = strtod(text, NULL);
  }
  if (value > FLT_MAX) return NULL; /* out of a float's range */
  const float single = (float)value;
  *out = negative ? -single : single;
  return p;
}

/* The end of the number at p, judged as parse_number judges it but not
 * converted: the fields no curve uses. A plain decimal of at most 18 digits
 * is always a float's; one with an exponent may be out of range, so it is
 * converted to tell. NULL for a value that is none. */
static inline const char *skip_number(const char *p) {
  const char *const start = p;
  if (*p == '+' || *p == '-') ++p;
  const char *const first = p;
  while ((unsigned)(unsigned char)*p - (unsigned)'0' <= 9u) ++p;
  long count = p - first;
  if (*p == '.') {
    const char *const fraction = ++p;
    while ((unsigned)(unsigned char)*p - (unsigned)'0' <= 9u) ++p;
    count += p - fraction;
  }
  if (count <= 18 && ends_value[(unsigned char)*p]) return p;
  float ignored;
  return parse_number(start, &ignored);
}

static const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

/* The first line after the comment lines at the top of the file. */
static const char *skip_header(const char *p, const char *end) {
  while (p < end && (*p == '"' || *p == '!' || *p == '#' || *p == '*')) {
    const char *line_end = memchr(p, '\n', (size_t)(end - p));
    p = line_end ? line_end + 1 : end;
  }
  return p;
}

/* The values of the first data line within its first 800 characters, up to
 * 101, each one a number; a value cut at the 800th character counts as the
 * shorter value. */
static int first_line_values(const char *p, const char *end) {
  const char *line_end = memchr(p, '\n', (size_t)(end - p));
  size_t length = (size_t)((line_end ? line_end : end) - p);
  const char *cr = memchr(p, '\r', length);
  if (cr) length = (size_t)(cr - p);
  if (length > kFirstLineChars) length = kFirstLineChars;
  char line[kFirstLineChars + 1];
  memcpy(line, p, length);
  line[length] = '\0';
  int values = 0;
  const char *q = skip_blanks(line);
  while (*q != '\0' && values <= kRowValues) {
    float ignored;
    q = parse_number(q, &ignored);
    if (q == NULL) break;
    ++values;
    if (*q != '\0' && *q != ' ' && *q != '\t') refuse("a separator other than blanks");
    q = skip_blanks(q);
  }
  return values;
}

/* ---- the request and the values ---------------------------------------- */

struct request {
  const char *data_file;
  const char *output_file; /* NULL: the screen page (or the table) on standard output */
  int x_column;
  int y_columns[kCurves];
  int y_count;
  int curve_column;
  int table;
};

static float x_values[kPoints];
static float data_matrix[kPoints * kCurves]; /* point after point, ten curve slots each */
static float curve_keys[kPoints];
static int row_count;

/* Reads every row: its first `columns` values, each one judged, only the
 * used ones converted; a column beyond them reads as 0. */
static void read_rows(const struct request *rq, const char *p, const char *end, int columns) {
  unsigned char used[kRowValues + 2] = {0};
  int last_used = 0;
  int wanted[kCurves + 2];
  int wanted_count = 0;
  wanted[wanted_count++] = rq->x_column;
  for (int k = 0; k < rq->y_count; ++k) wanted[wanted_count++] = rq->y_columns[k];
  if (rq->curve_column) wanted[wanted_count++] = rq->curve_column;
  for (int w = 0; w < wanted_count; ++w) {
    const int c = wanted[w];
    if (c < 0 || c > kRowValues) refuse("a column beyond a row");
    if (c >= 1 && c <= columns) {
      used[c] = 1;
      if (c > last_used) last_used = c;
    }
  }
  float row[kRowValues + 1] = {0};
  int rows = 0;
  while (p < end) {
    p = skip_blanks(p);
    if (*p == '\n') {
      ++p;
      continue;
    }
    if (*p == '\r' || *p == '\0') {
      const char *line_end = memchr(p, '\n', (size_t)(end - p));
      p = line_end ? line_end + 1 : end;
      continue;
    }
    if (rows == kPoints) refuse("more than 3000 rows");
    for (int c = 1; c <= last_used; ++c) {
      if (c > 1) {
        p = skip_blanks(p);
        if (ends_value[(unsigned char)*p]) refuse("a row shorter than the first");
      }
      if (used[c]) {
        p = parse_number(p, &row[c]);
      } else {
        p = skip_number(p);
      }
      if (p == NULL) refuse("a value that is not a number");
    }
    for (int c = last_used + 1; c <= columns; ++c) {
      p = skip_blanks(p);
      if (ends_value[(unsigned char)*p]) refuse("a row shorter than the first");
      p = skip_number(p);
      if (p == NULL) refuse("a value that is not a number");
    }
    const char *line_end = memchr(p, '\n', (size_t)(end - p));
    p = line_end ? line_end + 1 : end;
    x_values[rows] = rq->x_column ? row[rq->x_column] : (float)(rows + 1);
    float *point = &data_matrix[rows * kCurves];
    for (int k = 0; k < rq->y_count; ++k) point[k] = row[rq->y_columns[k]];
    if (rq->curve_column) curve_keys[rows] = row[rq->curve_column];
    ++rows;
  }
  row_count = rows;
}

/* ---- a family of curves ------------------------------------------------- */

static uint32_t value_bits(float v) {
  uint32_t bits;
  memcpy(&bits, &v, sizeof bits);
  return bits == 0x80000000u ? 0 : bits; /* zero and negative zero are one value */
}

/* Distinct X values by a hash of their bits: the position of each row's X
 * among them, in order of first appearance. */
static int distinct_x(int *position) {
  enum { kSlots = 8192 };
  static uint32_t slot_bits[kSlots];
  static int slot_index[kSlots]; /* 1 + the distinct value's position; 0 = empty */
  int distinct = 0;
  for (int i = 0; i < row_count; ++i) {
    const uint32_t bits = value_bits(x_values[i]);
    uint32_t s = (bits * 2654435761u) >> 19;
    while (slot_index[s] != 0 && slot_bits[s] != bits) s = (s + 1) & (kSlots - 1);
    if (slot_index[s] == 0) {
      slot_bits[s] = bits;
      slot_index[s] = ++distinct;
    }
    position[i] = slot_index[s] - 1;
  }
  return distinct;
}

/* The curves of a family of 2 to 10 key values over a grid of X values
 * become one curve per key, drawn from the first Y column; any other
 * curve column leaves the rows as they are. */
static int reshape_family(void) {
  float keys[kCurves + 1] = {0};
  int key_count = 0;
  static int curve[kPoints];
  for (int i = 0; i < row_count; ++i) {
    int j = 0;
    while (j < key_count && !(keys[j] == curve_keys[i])) ++j;
    if (j == key_count) {
      if (key_count == kCurves) return 0; /* eleven keys or more: never reshaped */
      keys[key_count++] = curve_keys[i];
    }
    curve[i] = j;
  }
  if (key_count < 2) return 0;
  static int position[kPoints];
  const int distinct = distinct_x(position);
  if (distinct * key_count != row_count) return 0;
  static float x_copy[kPoints];
  memcpy(x_copy, x_values, sizeof(float) * (size_t)row_count);
  for (int i = 0; i < row_count; ++i) {
    const int k = position[i];
    x_values[k] = x_copy[i];
    data_matrix[k * kCurves + curve[i]] = data_matrix[i * kCurves];
  }
  row_count /= key_count;
  return key_count;
}

/* ---- exact decimal digits ---------------------------------------------- */

static const uint64_t kPow10[] = {1,
                                  10,
                                  100,
                                  1000,
                                  10000,
                                  100000,
                                  1000000,
                                  10000000,
                                  100000000,
                                  1000000000,
                                  10000000000ull,
                                  100000000000ull,
                                  1000000000000ull,
                                  10000000000000ull,
                                  100000000000000ull,
                                  1000000000000000ull,
                                  10000000000000000ull,
                                  100000000000000000ull,
                                  1000000000000000000ull,
                                  10000000000000000000ull};

/* 10^0 .. 10^38, the powers that fit 128 bits. */
static u128 kPow10Wide[39];

static void init_powers(void) {
  kPow10Wide[0] = 1;
  for (int i = 1; i < 39; ++i) kPow10Wide[i] = kPow10Wide[i - 1] * 10;
}

/* The first `n` significant digits of the positive finite float v, cut, as
 * an integer, and L with 10^L <= v < 10^(L+1). Exactly floor(v * 10^(n-1-L)):
 * v is m * 2^q, and the product is built in 128 bits, or, for magnitudes
 * beyond them, read from the C library's exact expansion. */
static uint64_t leading_digits(float v, int n, int *L) {
  uint32_t bits;
  memcpy(&bits, &v, sizeof bits);
  const int biased = (int)(bits >> 23);
  uint64_t m = bits & 0x7fffffu;
  int q;
  if (biased == 0) {
    q = -149;
  } else {
    m |= 0x800000u;
    q = biased - 150;
  }
  const int binary = q + 63 - __builtin_clzll(m);     /* 2^binary <= v < 2^(binary+1) */
  const int estimate = (binary * 78913) >> 18;          /* floor(binary * log10 2) */
  const int t = n - 1 - estimate;                       /* L is estimate or estimate + 1 */
  uint64_t narrow = 0;
  if (t >= 0 && t <= 12 && q < 0 && q > -64) {
    narrow = (m * kPow10[t]) >> -q;
  } else if (t <= 0 && q >= 0 && q <= 39) {
    narrow = (m << q) / kPow10[-t];
  }
  if (narrow != 0) {
    int exponent = estimate;
    if (narrow >= kPow10[n]) {
      narrow /= 10;
      ++exponent;
    }
    if (narrow >= kPow10[n - 1]) {
      *L = exponent;
      return narrow;
    }
  }
  if (t <= 31 && t >= -38) {
    u128 x = m;
    if (t > 0) x *= kPow10Wide[t];
    if (q >= 0) x <<= q;
    else x = -q >= 128 ? 0 : x >> -q;
    if (t < 0) x /= kPow10Wide[-t];
    int exponent = estimate;
    if (x >= kPow10[n]) {
      x /= 10;
      ++exponent;
    }
    if (x >= kPow10[n - 1]) {
      *L = exponent;
      return (uint64_t)x;
    }
  }
  /* Tiny magnitudes: every float's expansion ends within 112 significant
   * digits, so 120 are exact. */
  char text[140];
  snprintf(text, sizeof text, "%.120e", (double)v);
  uint64_t digits = (uint64_t)(text[0] - '0');
  for (int i = 1; i < n; ++i) digits = digits * 10 + (uint64_t)(text[i + 1] - '0');
  *L = atoi(strchr(text, 'e') + 1);
  return digits;
}

/* v rounded to n significant digits, halves away from zero: the digits and
 * L as above. Zero gives 0 and L = -1. */
static uint32_t rounded_digits(float v, int n, int *L) {
  if (v == 0) {
    *L = -1;
    return 0;
  }
  const uint64_t lead = leading_digits(v < 0 ? -v : v, n + 1, L);
  uint64_t kept = (lead + 5) / 10;
  if (kept == kPow10[n]) {
    kept = kPow10[n - 1];
    ++*L;
  }
  return (uint32_t)kept;
}

static char *put_two_digit_exponent(char *out, int e) {
  *out++ = e < 0 ? '-' : '+';
  if (e < 0) e = -e;
  *out++ = (char)('0' + e / 10);
  *out++ = (char)('0' + e % 10);
  return out;
}

/* The 9-character label: a blank or '-', then .ddd, E and the exponent. */
static char *put_label(char *out, float v) {
  int L;
  const uint32_t d = rounded_digits(v, 3, &L);
  *out++ = v < 0 ? '-' : ' ';
  *out++ = '.';
  *out++ = (char)('0' + d / 100);
  *out++ = (char)('0' + d / 10 % 10);
  *out++ = (char)('0' + d % 10);
  *out++ = 'E';
  return put_two_digit_exponent(out, d == 0 ? 0 : L + 1);
}

static const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/* The table's 15-character field: 7 significant digits, in fixed form from
 * 1 to below 10^7, with 6 decimals, else as d.ddddddE+xx; right-aligned. */
static inline char *put_free_real(char *out, float v) {
  const float magnitude = v < 0 ? -v : v;
  int L;
  const uint32_t d = rounded_digits(v, 7, &L);
  /* Eight blanks, the seven digits, then zeros: any run of the text's
   * digits is a fixed-size copy from here. */
  char text[24] = "        0000000000000000";
  const uint32_t high = d / 10000, low = d % 10000;
  text[8] = (char)('0' + high / 100);
  memcpy(text + 9, kDigitPairs + 2 * (high % 100), 2);
  memcpy(text + 11, kDigitPairs + 2 * (low / 100), 2);
  memcpy(text + 13, kDigitPairs + 2 * (low % 100), 2);
  memset(out, ' ', 15);
  if (magnitude >= 1.0f && magnitude < 1e7f) {
    const int whole = L + 1; /* 1 to 7 digits before the point */
    memcpy(out, text + whole, 8);
    out[8] = '.';
    memcpy(out + 9, text + 8 + whole, 6);
    if (v < 0) out[7 - whole] = '-';
  } else {
    const int e = d == 0 ? 0 : L;
    const int shown = e < 0 ? -e : e;
    if (v < 0) out[2] = '-';
    out[3] = text[8];
    out[4] = '.';
    memcpy(out + 5, text + 9, 6);
    out[11] = 'E';
    out[12] = e < 0 ? '-' : '+';
    memcpy(out + 13, kDigitPairs + 2 * shown, 2);
  }
  return out + 15;
}

/* ---- records ----------------------------------------------------------- */

/* A destination's bytes, written at the end with one write(2). A disk file
 * gets each record whole and CR LF; the console drops the record's leading
 * blank and ends the line only when the next record begins or at the end. */
struct destination {
  char *bytes;
  size_t size;
  int console;
  int pending;
};

static char *begin_record(struct destination *d) {
  char *out = d->bytes + d->size;
  if (d->console && d->pending) {
    *out++ = '\r';
    *out++ = '\n';
  }
  return out;
}

/* `record` points at the record's first position, its blank. */
static void end_record(struct destination *d, char *record, char *end) {
  if (d->console) {
    memmove(record, record + 1, (size_t)(end - record - 1));
    --end;
    d->pending = 1;
  } else {
    *end++ = '\r';
    *end++ = '\n';
  }
  d->size = (size_t)(end - d->bytes);
}

static void finish(struct destination *d, int fd) {
  if (d->console && d->pending) {
    d->bytes[d->size++] = '\r';
    d->bytes[d->size++] = '\n';
  }
  if (d->size && write(fd, d->bytes, d->size) != (ssize_t)d->size) refuse("cannot write");
}

static void put_record_text(struct destination *d, const char *text) {
  char *record = begin_record(d);
  const size_t length = strlen(text);
  memcpy(record, text, length);
  end_record(d, record, record + length);
}

/* ---- the table ---------------------------------------------------------- */

static void list_table(struct destination *d, int curves) {
  for (int i = 0; i < row_count; ++i) {
    const float *point = &data_matrix[i * kCurves];
    for (int first = 0; first <= curves; first += 4) {
      char *record = begin_record(d);
      char *out = record;
      for (int v = first; v < first + 4 && v <= curves; ++v) {
        *out++ = ' ';
        out = put_free_real(out, v == 0 ? x_values[i] : point[v - 1]);
      }
      end_record(d, record, out);
    }
  }
}

/* ---- the plot ------------------------------------------------------------ */

static char grid[51][109];

static void render_plot(struct destination *d, int curves, int screen) {
  const int R = screen ? 18 : 51;
  const int C = screen ? 65 : 109;
  const int T = screen ? 5 : 7;
  const int n = row_count;
  float x_min = x_values[0], x_max = x_values[0];
  for (int i = 0; i < n; ++i) {
    if (x_values[i] > x_max) x_max = x_values[i];
    if (x_values[i] < x_min) x_min = x_values[i];
  }
  float y_min = data_matrix[0], y_max = data_matrix[0];
  for (int k = 0; k < curves; ++k) {
    for (int i = 0; i < n; ++i) {
      const float y = data_matrix[i * kCurves + k];
      if (y > y_max) y_max = y;
      if (y < y_min) y_min = y;
    }
  }
  const float x_step = (float)(((long double)x_max - x_min) / (C - 1));
  const float y_step = (float)(((long double)y_max - y_min) / (R - 1));
  if (x_step == 0 || y_step == 0) refuse("a range of zero");
  if ((long double)x_max - x_min > FLT_MAX || (long double)y_max + y_step > FLT_MAX ||
      (long double)y_max - y_min > FLT_MAX)
    refuse("a range wider than a float holds");
  const float span = (float)((long double)x_max - x_min);
  float ticks[7];
  for (int t = 1; t <= T; ++t) ticks[t - 1] = (float)((long double)span / (T - 1) * (t - 1) + x_min);

  memset(grid, ' ', sizeof grid);
  for (int i = 0; i < n; ++i) {
    const int c = (int)(((long double)x_values[i] - x_min) / x_step + 1.5L);
    const float *point = &data_matrix[i * kCurves];
    for (int k = 0; k < curves; ++k) {
      const int h = (int)(((long double)point[k] - y_min) / y_step + 0.5L);
      char *cell = &grid[R - h - 1][c - 1];
      *cell = *cell == ' ' ? (char)('A' + k) : '*';
    }
  }

  const int gap = screen ? 15 : 17;
  char frame[128];
  memset(frame, ' ', 12);
  char *f = frame + 12;
  *f++ = '+';
  for (int t = 1; t < T; ++t) {
    memset(f, '-', (size_t)gap);
    f += gap;
    *f++ = '+';
  }
  const size_t frame_length = (size_t)(f - frame);

  char *record = begin_record(d);
  memcpy(record, frame, frame_length);
  end_record(d, record, record + frame_length);
  float label = (float)((long double)y_max + y_step);
  for (int r = 1; r <= R; ++r) {
    label = (float)((long double)label - y_step);
    record = begin_record(d);
    char *out = record;
    *out++ = ' ';
    char *label_text = out;
    out = put_label(out, label);
    *out++ = ' ';
    *out++ = '+';
    memcpy(out, grid[r - 1], (size_t)C);
    out += C;
    *out++ = '+';
    if (!screen) {
      *out++ = ' ';
      memcpy(out, label_text, 9);
      out += 9;
    }
    end_record(d, record, out);
  }
  record = begin_record(d);
  memcpy(record, frame, frame_length);
  end_record(d, record, record + frame_length);

  record = begin_record(d);
  char *out = record;
  const int lead = screen ? 6 : 5;
  memset(out, ' ', (size_t)lead);
  out += lead;
  for (int t = 0; t < T; ++t) {
    if (t > 0) {
      memset(out, ' ', (size_t)(gap - 8));
      out += gap - 8;
    }
    out = put_label(out, ticks[t]);
  }
  end_record(d, record, out);
}

/* ---- the run ------------------------------------------------------------- */

static int column_number(const char *word) {
  char *end;
  const long v = strtol(word, &end, 10);
  if (*end != '\0' || v < 0 || v > kRowValues) refuse("a column number");
  return (int)v;
}

static struct request parse_request(int argc, char **argv) {
  struct request rq = {0};
  if (argc < 2 || argv[1][0] == '-') refuse("usage: lpplot_floor FILE [-x C] [-y C...] [-c C] [-n] [-o OUT]");
  rq.data_file = argv[1];
  rq.x_column = 1;
  rq.y_columns[0] = 2;
  rq.y_count = 1;
  for (int i = 2; i < argc; ++i) {
    const char *w = argv[i];
    if (strcmp(w, "-x") == 0 && i + 1 < argc) {
      rq.x_column = column_number(argv[++i]);
    } else if (strcmp(w, "-c") == 0 && i + 1 < argc) {
      rq.curve_column = column_number(argv[++i]);
    } else if (strcmp(w, "-o") == 0 && i + 1 < argc) {
      rq.output_file = argv[++i];
    } else if (strcmp(w, "-n") == 0) {
      rq.table = 1;
    } else if (strcmp(w, "-y") == 0) {
      rq.y_count = 0;
      while (i + 1 < argc && argv[i + 1][0] != '-' && rq.y_count < kCurves) {
        rq.y_columns[rq.y_count++] = column_number(argv[++i]);
        if (rq.y_columns[rq.y_count - 1] < 1) refuse("a Y column below 1");
      }
      if (rq.y_count == 0) refuse("-y without a column");
    } else {
      refuse("an option the floor does not take");
    }
  }
  return rq;
}

int main(int argc, char **argv) {
  init_tables();
  init_powers();
  const struct request rq = parse_request(argc, argv);
  size_t size;
  const char *text = read_whole_file(rq.data_file, &size);
  const char *end = text + size;
  while (end > text && (end[-1] == '\0' || end[-1] == 0x1a)) --end;

  /* Standard output receives the warning of a long first line (and the
   * screen page); a disk file the file page or the table. 54 records of
   * at most 134 bytes, or 3000 points of 3 records of 66. */
  static char console_bytes[8192];
  struct destination console = {console_bytes, 0, 1, 0};
  const char *data = skip_header(text, end);
  if (data == end) refuse("no data line");
  int columns = first_line_values(data, end);
  if (columns > kRowValues) {
    put_record_text(&console, " ALERT: More data elements than allowed!");
    columns = kRowValues;
  }
  if (columns == 0) refuse("a first line without values");
  read_rows(&rq, data, end, columns);

  int curves = rq.y_count;
  if (rq.curve_column) {
    const int family = reshape_family();
    if (family) curves = family;
  }

  static char file_bytes[kPoints * 3 * 66 + 16];
  struct destination file = {file_bytes, 0, 0, 0};
  struct destination *out = rq.output_file ? &file : &console;
  if (rq.table) {
    if (!rq.output_file) refuse("the table goes to a file here");
    list_table(out, curves);
  } else {
    render_plot(out, curves, rq.output_file == NULL);
  }
  if (rq.output_file) {
    const int fd = open(rq.output_file, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) refuse("cannot open the output file");
    finish(&file, fd);
    close(fd);
  }
  finish(&console, 1);
  return 0;
}
