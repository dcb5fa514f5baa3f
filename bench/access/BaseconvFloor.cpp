// The floor BASECONV is measured against: the least a converter of a dBase
// table into a file of the database's size must do. It reads the table,
// decodes every field of every record (numbers, dates, logicals, trimmed
// text; memo fields' block numbers, their memo file left unread), writes a file of the given size under a
// temporary name beside the target, syncs it (fdatasync) and renames it into place.
//
// usage: bench_access_floor SOURCE.dbf TARGET BYTES
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct FieldSpec {
  char Type;
  size_t Offset;
  size_t Length;
};

uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_access_floor SOURCE.dbf TARGET BYTES\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  unsigned char header[32];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) {
    std::fprintf(stderr, "bench_access_floor: cannot read %s\n", argv[1]);
    return 1;
  }
  const uint32_t records = Le32(header + 4);
  const size_t headerSize = header[8] | (header[9] << 8);
  const size_t recordSize = header[10] | (header[11] << 8);
  std::vector<FieldSpec> fields;
  size_t offset = 1;  // the deletion flag comes first
  for (;;) {
    unsigned char descriptor[32];
    if (!in.read(reinterpret_cast<char*>(descriptor), 1) || descriptor[0] == 0x0D) break;
    in.read(reinterpret_cast<char*>(descriptor) + 1, 31);
    fields.push_back({static_cast<char>(descriptor[11]), offset, descriptor[16]});
    offset += descriptor[16];
  }
  in.seekg(static_cast<std::streamoff>(headerSize));

  // Decoded values land here, so that the work is not optimised away.
  double numbers = 0;
  size_t textBytes = 0;
  std::string text;
  std::vector<char> record(recordSize);
  for (uint32_t r = 0; r < records && in.read(record.data(), static_cast<std::streamsize>(recordSize)); ++r) {
    for (const FieldSpec& f : fields) {
      const char* p = record.data() + f.Offset;
      switch (f.Type) {
        case 'N':
        case 'F': {
          const std::string digits(p, f.Length);
          numbers += std::strtod(digits.c_str(), nullptr);
          break;
        }
        case 'D':
          numbers += (p[0] - '0') * 1000 + (p[4] - '0') * 10 + (p[6] - '0');
          break;
        case 'L':
          numbers += p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y';
          break;
        default: {
          size_t n = f.Length;
          while (n > 0 && p[n - 1] == ' ') --n;
          text.assign(p, n);
          textBytes += text.size();
        }
      }
    }
  }

  const std::string target = argv[2];
  const std::string temporary = target + ".floor-tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::perror(temporary.c_str());
    return 1;
  }
  std::vector<char> block(1 << 16, static_cast<char>(static_cast<size_t>(numbers) + textBytes));
  for (unsigned long long left = std::strtoull(argv[3], nullptr, 10); left > 0;) {
    const size_t n = left < block.size() ? static_cast<size_t>(left) : block.size();
    if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
      std::perror(temporary.c_str());
      return 1;
    }
    left -= n;
  }
  if (::fdatasync(fd) != 0 || ::close(fd) != 0 || std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::perror(target.c_str());
    return 1;
  }
  return 0;
}
