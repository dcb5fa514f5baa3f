// jetdump: a small tool over the jet engine for tests and manual checks.
//   jetdump tables FILE [PASSWORD]        table names (user tables), one per line
//   jetdump export FILE TABLE [PASSWORD]  CSV the way `mdb-export -b hex -D/-T '%Y-%m-%d %H:%M:%S'` prints it
//   jetdump schema FILE TABLE             fields: name type size required
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/jet/Database.h"

namespace {

std::string Quote(const std::string& s) {
  std::string o = "\"";
  for (char c : s) {
    if (c == '"')
      o += "\"\"";
    else
      o.push_back(c);
  }
  return o + "\"";
}

std::string Hex(const std::string& b) {
  static const char* h = "0123456789ABCDEF";
  std::string o;
  for (unsigned char c : b) {
    o.push_back(h[c >> 4]);
    o.push_back(h[c & 15]);
  }
  return o;
}

std::string Field(const jet::ColumnInfo& c, const jet::Value& v) {
  using K = jet::Value::Kind;
  if (v.IsNull()) return "";
  char buf[64];
  switch (v.GetKind()) {
    case K::Boolean:
      return v.AsBool() ? "1" : "0";
    case K::Integer:
      return std::to_string(v.AsInt());
    case K::Double:
      if (c.Type == jet::ColumnType::Single)
        std::snprintf(buf, sizeof buf, "%.8g", v.AsDouble());
      else
        std::snprintf(buf, sizeof buf, "%.16g", v.AsDouble());
      return buf;
    case K::Currency:
      return v.ToDisplay();
    case K::Date:
      return Quote(jet::FormatDate(v.AsDouble()));
    case K::Text:
      if (c.Type == jet::ColumnType::Guid || c.Type == jet::ColumnType::Numeric) return v.TextUtf8();
      if (v.AsText().empty()) return "";  // mdb-export prints empty text like Null
      return Quote(v.TextUtf8());
    case K::Bytes:
      return Quote(Hex(v.AsBytes()));
    default:
      return Quote(v.ToDisplay());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: jetdump tables|export|schema FILE [TABLE] [PASSWORD]\n");
    return 2;
  }
  std::string cmd = argv[1];
  try {
    if (cmd == "tables") {
      auto db = jet::Database::Open(argv[2], argc > 3 ? argv[3] : "", true);
      for (const auto& n : db->TableNames(false)) std::cout << n << "\n";
      return 0;
    }
    if (argc < 4) return 2;
    auto db = jet::Database::Open(argv[2], argc > 4 ? argv[4] : "", true);
    if (cmd == "schema") {
      for (const auto& c : db->Columns(argv[3]))
        std::cout << c.Name << "\t" << jet::ColumnTypeName(c.Type) << "\t" << c.Size << "\t"
                  << (c.Required ? "required" : "") << "\n";
      return 0;
    }
    if (cmd == "export") {
      auto r = db->ReadTable(argv[3]);
      const auto& cols = r->Columns();
      for (size_t i = 0; i < cols.size(); ++i) std::cout << (i ? "," : "") << cols[i].Name;
      std::cout << "\n";
      std::vector<jet::Value> row;
      while (r->Next(row)) {
        for (size_t i = 0; i < row.size(); ++i) std::cout << (i ? "," : "") << Field(cols[i], row[i]);
        std::cout << "\n";
      }
      return 0;
    }
  } catch (const jet::Error& e) {
    std::fprintf(stderr, "jetdump: %s: %s\n", e.ClassName(), e.what());
    return 1;
  }
  return 2;
}
