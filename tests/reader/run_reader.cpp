// The child process of the reader tests: pipes (or a pseudo-terminal) for its output, its
// environment, a signal sent at the test's moment, and a time limit.
#include "tests/reader/run_reader.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace {

void ReadSome(int fd, std::string *into, bool *open) {
  char buf[65536];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) into->append(buf, size_t(n));
  else if (n == 0 || errno != EINTR) *open = false;
}

}  // namespace

ReaderRun RunReader(const std::vector<std::string> &args, const ReaderHooks &hooks) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  int master = -1;
  pid_t pid;
  if (hooks.terminal) {
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    err[0] = master;
    err[1] = -1;
  } else {
    EXPECT_EQ(pipe(err), 0);
    pid = fork();
  }
  if (pid == 0) {
    int fd = hooks.stdoutFile.empty() ? out[1] : open(hooks.stdoutFile.c_str(), O_WRONLY);
    if (!hooks.stdoutOnTerminal) dup2(fd, STDOUT_FILENO);
    if (!hooks.terminal) dup2(err[1], STDERR_FILENO);
    // Only the child's own ends stay open: a read end kept here would hold a pipe open
    // that the test closes.
    for (int end : {out[0], out[1], err[0], err[1]})
      if (end > STDERR_FILENO) close(end);
    if (hooks.stdoutClosed) close(STDOUT_FILENO);
    if (hooks.fileSizeLimit > 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{rlim_t(hooks.fileSizeLimit), rlim_t(hooks.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (const std::string &e : hooks.env) putenv(const_cast<char *>(e.c_str()));
    std::vector<char *> argv{const_cast<char *>(DMM_READ_PATH)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(DMM_READ_PATH, argv.data());
    _exit(127);
  }
  close(out[1]);
  if (err[1] >= 0) close(err[1]);

  ReaderRun run{-1, "", ""};
  bool outOpen = true, errOpen = true, signalled = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (outOpen || errOpen) {
    const bool readOut = outOpen && !(hooks.stdoutUnread && errOpen);
    pollfd fds[2] = {{readOut ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
    poll(fds, 2, 10);
    if (fds[0].revents) ReadSome(out[0], &run.out, &outOpen);
    if (outOpen && hooks.closeStdoutAfter > 0 && Lines(run.out).size() >= hooks.closeStdoutAfter) {
      close(out[0]);
      outOpen = false;
      out[0] = -1;
    }
    if (fds[1].revents) ReadSome(err[0], &run.err, &errOpen);
    if (!signalled && hooks.signalWhen && hooks.signalWhen()) {
      kill(pid, hooks.signal);
      signalled = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "dmm-read did not end within 30 s";
      kill(pid, SIGKILL);
      break;
    }
  }
  if (out[0] >= 0) close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(err[0]);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
