// The plain converter a user would write with stdio, for side-by-side
// timing only: fgets for the header, one fscanf per field, one fwrite per
// record.  It reads like morvalde on well-formed files (it would loop on an
// unreadable field, which benchmark files never hold).
#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  std::FILE* in = std::fopen(argv[1], "r");
  std::FILE* out = std::fopen(argv[2], "wb");
  if (in == nullptr || out == nullptr) return 2;
  char line[1024];
  if (std::fgets(line, 1023, in) == nullptr) return 0;
  std::int32_t head[4];
  float table[9], tail[2];
  while (!std::feof(in)) {
    int tally = 0;
    for (auto& h : head) tally += std::fscanf(in, "%d", &h);
    for (auto& t : table) tally += std::fscanf(in, "%f", &t);
    for (auto& t : tail) tally += std::fscanf(in, "%f", &t);
    if (tally == 15 && !std::feof(in)) {
      std::fwrite(head, sizeof head, 1, out);
      std::fwrite(table, sizeof table, 1, out);
      std::fwrite(tail, sizeof tail, 1, out);
    }
  }
  std::fclose(in);
  return std::fclose(out) == 0 ? 0 : 1;
}
