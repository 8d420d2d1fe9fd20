// Reads that return fewer bytes than asked for or are interrupted (EINTR),
// and writes that do the same, lose nothing and write nothing twice.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kernels/kernel.h"
#include "record/result_record.h"
#include "streams/output_stream.h"
#include "test_support.h"

namespace morvalde::testing {
namespace {

std::string many_records() {
  std::string text = "header\r\n";
  for (int i = 0; i < 3000; ++i)
    text += "5 -1 0 12 1.5 -0.25 2 0 1 0.5 -3 10 0.125 0.75 " + std::to_string(i) + "\r\n";
  return text;
}

std::atomic<int> alarms{0};
void count_alarm(int) { ++alarms; }

// The input and the output are pipes fed and drained a few bytes at a time
// by other threads, while a timer interrupts the converting thread every
// 50 microseconds with a handler installed without SA_RESTART: reads come
// back short or fail with EINTR, writes come back short.  (A write that is
// interrupted before it has written anything: the test after this one.)
TEST(FaultyStreams, InterruptedAndShortReadsAndWritesThroughPipes) {
  const std::string text = many_records();
  const std::string expected = convert_text(text);
  ASSERT_EQ(expected.size(), 3000u * 60);

  int in_pipe[2], out_pipe[2];
  ASSERT_EQ(pipe(in_pipe), 0);
  ASSERT_EQ(pipe(out_pipe), 0);
  sigset_t alarm_only, previous;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm_only, &previous);  // the helpers inherit it
  std::thread feeder([&] {
    for (std::size_t at = 0; at < text.size(); at += 7) {
      const std::size_t n = std::min<std::size_t>(7, text.size() - at);
      if (write(in_pipe[1], text.data() + at, n) != static_cast<ssize_t>(n)) break;
      if (at % 700 == 0) usleep(10);
    }
    close(in_pipe[1]);
  });
  std::string received;
  std::thread drainer([&] {
    char chunk[5];
    for (ssize_t n; (n = read(out_pipe[0], chunk, sizeof chunk)) > 0;) {
      received.append(chunk, static_cast<std::size_t>(n));
      if (received.size() % 500 == 0) usleep(10);
    }
  });
  struct sigaction action {};
  action.sa_handler = count_alarm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: blocked reads and writes fail with EINTR
  struct sigaction old_action;
  sigaction(SIGALRM, &action, &old_action);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  itimerval every{{0, 50}, {0, 50}};
  setitimer(ITIMER_REAL, &every, nullptr);

  std::FILE* in = fdopen(in_pipe[0], "rb");
  std::FILE* out = fdopen(out_pipe[1], "wb");
  bool written;
  int read_error;
  {
    InputStream input(in, 4096);
    OutputStream output(out, 4096);
    ResultTextReader reader(input);
    char line[kLineBufferSize];
    convert_results(reader, output, line);
    written = output.close();
    read_error = input.error();
  }
  itimerval stop{};
  setitimer(ITIMER_REAL, &stop, nullptr);
  sigaction(SIGALRM, &old_action, nullptr);
  std::fclose(in);
  feeder.join();
  drainer.join();

  EXPECT_TRUE(written);
  EXPECT_EQ(read_error, 0);
  EXPECT_GT(alarms.load(), 0);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

std::atomic<int> interruptions{0};
void count_interruption(int) { ++interruptions; }

// A write that blocks on a full pipe and is interrupted by a signal before
// it has written anything fails with EINTR: the stream must make it again.
// The pipe's buffer is filled first and its reader waits, signalling the
// writing thread (a handler without SA_RESTART) every millisecond for
// 50 ms, then drains it all: the output must be whole.
TEST(FaultyStreams, InterruptedWriteIsMadeAgain) {
  int out_pipe[2];
  ASSERT_EQ(pipe(out_pipe), 0);
  fcntl(out_pipe[1], F_SETPIPE_SZ, 4096);  // small, where allowed
  const int capacity = fcntl(out_pipe[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  const std::string filler(static_cast<std::size_t>(capacity), 'f');
  ASSERT_EQ(write(out_pipe[1], filler.data(), filler.size()), capacity);

  struct sigaction action {};
  action.sa_handler = count_interruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the blocked write fails with EINTR
  struct sigaction old_action;
  sigaction(SIGUSR1, &action, &old_action);
  interruptions = 0;

  std::string payload;
  for (int i = 0; i < 20000; ++i) payload += static_cast<char>('a' + i % 26);
  const pthread_t writer = pthread_self();
  std::string received;
  std::thread reader([&] {
    for (int i = 0; i < 50; ++i) {
      pthread_kill(writer, SIGUSR1);
      usleep(1000);
    }
    char chunk[4096];
    for (ssize_t n; (n = read(out_pipe[0], chunk, sizeof chunk)) > 0;)
      received.append(chunk, static_cast<std::size_t>(n));
  });
  bool written;
  int error;
  {
    OutputStream output(fdopen(out_pipe[1], "wb"), 8192);
    for (std::size_t at = 0; at < payload.size(); at += 1000)
      std::memcpy(output.claim(1000), payload.data() + at, 1000);
    written = output.close();
    error = output.error();
  }
  reader.join();
  sigaction(SIGUSR1, &old_action, nullptr);
  close(out_pipe[0]);

  EXPECT_TRUE(written) << std::strerror(error);
  EXPECT_GT(interruptions.load(), 0);
  EXPECT_EQ(received.size(), filler.size() + payload.size());
  EXPECT_TRUE(received == filler + payload);
}

// A stream without a descriptor goes through stdio: short and interrupted
// reads still lose nothing; a failed write is reported, never retried.
struct Unsteady {
  std::string data;
  std::size_t at = 0;
  int calls = 0;
  std::vector<std::size_t> writes;  // the size of each write taken
};

ssize_t unsteady_read(void* cookie, char* buffer, std::size_t size) {
  auto* s = static_cast<Unsteady*>(cookie);
  if (++s->calls % 3 == 0) {
    errno = EINTR;
    return -1;
  }
  const std::size_t n = std::min({size, std::size_t{7}, s->data.size() - s->at});
  std::memcpy(buffer, s->data.data() + s->at, n);
  s->at += n;
  return static_cast<ssize_t>(n);
}

// Takes three blocks, then fails as a full disk does.
ssize_t failing_write(void* cookie, const char* buffer, std::size_t size) {
  auto* s = static_cast<Unsteady*>(cookie);
  if (++s->calls > 3) {
    errno = ENOSPC;
    return -1;
  }
  s->data.append(buffer, size);
  s->writes.push_back(size);
  return static_cast<ssize_t>(size);
}

TEST(FaultyStreams, StdioStreamsWithoutDescriptor) {
  const std::string text = many_records();
  const std::string expected = convert_text(text);
  Unsteady source, sink;
  source.data = text;
  std::FILE* in = fopencookie(&source, "r", {unsteady_read, nullptr, nullptr, nullptr});
  std::FILE* out = fopencookie(&sink, "w", {nullptr, failing_write, nullptr, nullptr});
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  {
    InputStream input(in, 4096);
    OutputStream output(out, 1000);  // entries of 60 bytes cross its blocks
    ResultTextReader reader(input);
    char line[kLineBufferSize];
    convert_results(reader, output, line);
    EXPECT_EQ(input.error(), 0);
    EXPECT_FALSE(output.close());
    EXPECT_EQ(output.error(), ENOSPC);
  }
  std::fclose(in);
  // What reached the file is the start of the right output, once, in
  // writes of whole blocks.
  EXPECT_EQ(sink.data, expected.substr(0, sink.data.size()));
  EXPECT_EQ(sink.writes, (std::vector<std::size_t>{1000, 1000, 1000}));
}

// A 0x1A ends the input even when it comes through a pipe that stays open
// after it: the conversion neither reads past the block that holds it nor
// waits for more.  The writer holds the pipe open until the conversion has
// ended, or gives up after 20 seconds; through each kernel, as each looks
// for 0x1A in its own way.
TEST(FaultyStreams, EndOfTextThroughAPipeLeftOpen) {
  const std::string records = many_records();
  const std::string text = records + "\x1A" "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n";
  const std::string expected = convert_text(records);
  for (const Kernel* each : built_kernels()) {
    const Kernel& kernel = *each;
    if (!kernel.runs_here()) continue;
    int in_pipe[2];
    ASSERT_EQ(pipe(in_pipe), 0);
    std::atomic<bool> converted{false};
    bool gave_up = false;
    std::thread writer([&] {
      const bool written =
          write(in_pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
      for (int waited = 0; written && !converted && waited < 20000; ++waited) usleep(1000);
      gave_up = !converted;
      close(in_pipe[1]);
    });
    std::FILE* in = fdopen(in_pipe[0], "rb");
    std::FILE* out = temporary_file();
    {
      InputStream input(in);
      OutputStream output(out, 4096);
      ResultTextReader reader(input, kernel);
      char line[kLineBufferSize];
      convert_results(reader, output, line);
      output.flush();
    }
    converted = true;
    writer.join();
    std::fclose(in);
    std::string received(expected.size() + 60, '\0');
    std::rewind(out);
    received.resize(std::fread(received.data(), 1, received.size(), out));
    std::fclose(out);
    EXPECT_FALSE(gave_up) << kernel.name << ": the conversion waited for the writer";
    EXPECT_TRUE(received == expected) << kernel.name;
  }
}

}  // namespace
}  // namespace morvalde::testing
