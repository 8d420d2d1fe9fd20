// Times one run of a command, for the benchmark scripts: starts it with its
// standard output sent to /dev/null, waits for it, and appends
// "<wall seconds> <peak resident KiB>" to LOG.
//
//   time_run LOG COMMAND [ARG ...]
//
// The wall time runs from just before the command is started to the moment
// it is reaped, on the monotonic clock, and the peak is the command's own
// (wait4's ru_maxrss, in KiB on Linux).  Timing from the script with
// `date` and /usr/bin/time instead counts their own starting too: 6 ms
// more at the median of nine runs of morvalde on 100 MB, a tenth of such a
// run.  Exits 0 when the command exited 0, 2 otherwise.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

double seconds_now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: time_run LOG COMMAND [ARG ...]\n", stderr);
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  const double start = seconds_now();
  pid_t child;
  if (const int error = posix_spawnp(&child, argv[2], &actions, nullptr, argv + 2, environ);
      error != 0) {
    std::fprintf(stderr, "time_run: cannot start %s: %s\n", argv[2], std::strerror(error));
    return 2;
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("time_run: wait4");
      return 2;
    }
  }
  const double wall = seconds_now() - start;
  posix_spawn_file_actions_destroy(&actions);

  std::FILE* log = std::fopen(argv[1], "a");
  if (log == nullptr || std::fprintf(log, "%.4f %ld\n", wall, usage.ru_maxrss) < 0 ||
      std::fclose(log) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "time_run: %s did not exit 0\n", argv[2]);
    return 2;
  }
  return 0;
}
