// Times two commands in alternation and prints the median wall time of each
// and the median of their paired ratios (second / first):
//   peers_timer RUNS CPU FIRST... -- SECOND...
// Each run is started with posix_spawn, its standard streams on /dev/null,
// and timed with CLOCK_MONOTONIC from the spawn to the end of the wait. The
// timer and both commands are pinned to one core, so neither is timed
// while the other warms another core's caches.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One run of `words` (null-terminated), in milliseconds; exits on a failure
// to start it or on a status other than 0.
double timed_run(char* const* words) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  const double start = now_ms();
  pid_t child = 0;
  if (posix_spawnp(&child, words[0], &actions, nullptr, words, environ) != 0) {
    std::fprintf(stderr, "peers_timer: cannot start %s\n", words[0]);
    std::exit(2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const double stop = now_ms();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "peers_timer: %s failed\n", words[0]);
    std::exit(2);
  }
  return stop - start;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: peers_timer RUNS CPU FIRST... -- SECOND...\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  CPU_SET(std::atoi(argv[2]), &cpus);
  if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) std::perror("peers_timer: pinning");
  std::vector<char*> first;
  std::vector<char*> second;
  std::vector<char*>* words = &first;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0 && words == &first) {
      words = &second;
    } else {
      words->push_back(argv[i]);
    }
  }
  if (first.empty() || second.empty() || runs < 1) return 2;
  first.push_back(nullptr);
  second.push_back(nullptr);
  timed_run(first.data());  // both once untimed, to warm the page cache
  timed_run(second.data());
  std::vector<double> first_ms;
  std::vector<double> second_ms;
  std::vector<double> ratios;
  for (int r = 0; r < runs; ++r) {
    first_ms.push_back(timed_run(first.data()));
    second_ms.push_back(timed_run(second.data()));
    ratios.push_back(second_ms.back() / first_ms.back());
  }
  std::printf("%.3f ms %.3f ms %.1fx\n", median(first_ms), median(second_ms), median(ratios));
  return 0;
}
