// Writes a text results file for benchmarks: a header line, then one record
// per line, in one of four styles, from a seeded generator, to a given size.
//
//   generate_results STYLE MEGABYTES SEED OUTPUT
//
// STYLE is fixed (integers %6d, the 3x3 reals %10.6f, the last two %12.4f
// and %12.5e), scientific (every real %15.7E), shortest (every real %.9g)
// or fixed-crlf (fixed with CR LF line ends).  No token lies exactly halfway
// between two binary32 values, so any correct reader of round-half-even
// gives the same binary32 values as morvalde does.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// True when the token's value is exactly a binary32 midpoint: then it is a
// double, and strtod returns it exactly.
bool is_exact_tie(const char* token) {
  const double d = std::strtod(token, nullptr);
  const float f = static_cast<float>(d);
  if (static_cast<double>(f) == d || !std::isfinite(f)) return false;
  const float other = std::nextafter(f, d > f ? INFINITY : -INFINITY);
  return (static_cast<double>(f) + static_cast<double>(other)) / 2 == d;
}

class Generator {
 public:
  Generator(std::uint64_t seed, std::string style) : random_(seed), style_(std::move(style)) {}

  // Appends one formatted real, drawn again while it would be a tie.
  void real(std::string& line, const char* format, double magnitude_log10_min,
            double magnitude_log10_max) {
    char token[64];
    do {
      std::uniform_real_distribution<double> exponent(magnitude_log10_min, magnitude_log10_max);
      double value = std::pow(10.0, exponent(random_));
      if (random_() & 1) value = -value;
      std::snprintf(token, sizeof token, format, static_cast<double>(static_cast<float>(value)));
    } while (is_exact_tie(token));
    line += token;
  }

  void fixed_real(std::string& line, const char* format, double limit) {
    char token[64];
    do {
      std::uniform_real_distribution<double> value(-limit, limit);
      std::snprintf(token, sizeof token, format, value(random_));
    } while (is_exact_tie(token));
    line += token;
  }

  std::string record() {
    std::string line;
    char token[32];
    std::uniform_int_distribution<int> integer(1, 99999);  // %6d keeps a space before each
    const bool shortest = style_ == "shortest";
    for (int i = 0; i < 4; ++i) {
      std::snprintf(token, sizeof token, shortest ? (i ? " %d" : "%d") : "%6d", integer(random_));
      line += token;
    }
    for (int i = 0; i < 11; ++i) {
      line += ' ';
      if (style_ == "scientific") {
        real(line, "%15.7E", -20, 20);
      } else if (shortest) {
        real(line, "%.9g", -30, 30);
      } else if (i < 9) {
        fixed_real(line, "%10.6f", 999.0);
      } else if (i == 9) {
        fixed_real(line, "%12.4f", 9999999.0);
      } else {
        real(line, "%12.5e", -30, 30);
      }
    }
    line += style_ == "fixed-crlf" ? "\r\n" : "\n";
    return line;
  }

 private:
  std::mt19937_64 random_;
  std::string style_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: generate_results fixed|scientific|shortest|fixed-crlf MEGABYTES SEED OUTPUT\n");
    return 2;
  }
  const std::string style = argv[1];
  if (style != "fixed" && style != "scientific" && style != "shortest" && style != "fixed-crlf") {
    std::fprintf(stderr, "generate_results: unknown style '%s'\n", argv[1]);
    return 2;
  }
  const double megabytes = std::atof(argv[2]);
  const auto target = static_cast<std::uint64_t>(megabytes * 1e6);
  std::FILE* out = std::fopen(argv[4], "wb");
  if (out == nullptr) {
    std::perror(argv[4]);
    return 2;
  }
  Generator generator(std::strtoull(argv[3], nullptr, 10), style);
  std::string header = "  step  elem  node  case  s11 s12 s13 s21 s22 s23 s31 s32 s33 energy error";
  header += style == "fixed-crlf" ? "\r\n" : "\n";
  std::uint64_t written = std::fwrite(header.data(), 1, header.size(), out);
  while (written < target) {
    const std::string line = generator.record();
    written += std::fwrite(line.data(), 1, line.size(), out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
