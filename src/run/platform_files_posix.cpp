/*
 * Answers questions of file identity by comparing device and inode numbers rather than path
 * spelling, so links and differing paths to one file match.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "run/platform_files.h"

namespace morvalde {
namespace {

bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::FILE* open_file(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool is_same_file(std::FILE* opened, const std::string& path) {
  struct stat a, b;
  // A path that cannot be examined, such as one not yet created, gives false.
  return fstat(fileno(opened), &a) == 0 && stat(path.c_str(), &b) == 0 && same_inode(a, b);
}

bool is_standard_output(const std::string& path) {
  struct stat messages, output, null_device;
  if (fstat(STDOUT_FILENO, &messages) != 0 || stat(path.c_str(), &output) != 0 ||
      !same_inode(messages, output))
    return false;
  // With both at /dev/null the inodes match, yet the result is false; st_rdev identifies a device
  // only for device files, hence S_ISCHR first.
  return !(S_ISCHR(output.st_mode) && stat("/dev/null", &null_device) == 0 &&
           output.st_rdev == null_device.st_rdev);
}

void print_message(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace morvalde
