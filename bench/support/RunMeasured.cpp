// run-measured: runs a command (no shell) with its standard output on /dev/null, then prints
// "SECONDS PEAK_KIB STATUS": its wall time from fork to exit, its peak resident memory and its
// exit status. A program of its own because the kernel starts a child's peak memory from its
// parent's: a benchmark or a script holding tens of megabytes would see its own size in every
// child it measured. Forked from this small process, the figure is the command's.
//
// With --until TEXT, the command's standard error is read through a pipe, and a fourth field
// follows: the wall time from fork to the first line holding TEXT (-1 when none did), such as the
// line a program writes once its first frame is out. Without it, standard error goes to /dev/null.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Reads `fd` to its end; the time of the first line holding `text`, or -1.
double timeOfLine(int fd, const std::string& text, Clock::time_point start) {
    double at = -1.0;
    std::string line;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (at >= 0) continue; // found: only drained from here on
        for (ssize_t i = 0; i < n && at < 0; ++i) {
            if (chunk[i] != '\n') {
                line += chunk[i];
                continue;
            }
            if (line.find(text) != std::string::npos) at = since(start);
            line.clear();
        }
    }
    if (at < 0 && line.find(text) != std::string::npos) at = since(start);
    return at;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    std::string until;
    if (argc > 2 && std::strcmp(argv[1], "--until") == 0) {
        until = argv[2];
        first = 3;
    }
    if (argc <= first || (first == 3 && until.empty())) {
        std::fprintf(stderr, "usage: run-measured [--until TEXT] COMMAND [ARGS...]\n");
        return 2;
    }
    int pipeFds[2] = {-1, -1};
    if (!until.empty() && pipe(pipeFds) != 0) return 1;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(until.empty() ? null : pipeFds[1], STDERR_FILENO);
        if (!until.empty()) {
            close(pipeFds[0]);
            close(pipeFds[1]);
        }
        execv(argv[first], argv + first);
        _exit(127);
    }
    double untilSeconds = -1.0;
    if (!until.empty()) {
        close(pipeFds[1]);
        untilSeconds = timeOfLine(pipeFds[0], until, start);
        close(pipeFds[0]);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return 1;
    const double seconds = since(start);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%.6f %ld %d", seconds, usage.ru_maxrss, code); // ru_maxrss: kilobytes on Linux
    if (!until.empty()) std::printf(" %.6f", untilSeconds);
    std::printf("\n");
    return 0;
}
