// lumeno-embed-page PAGE_DIR OUT.cpp FUNCTION: writes the page's files into a C++ source as one
// table sorted by path, each file Brotli-compressed, with its size and MIME type, plus the hash
// sources of the inline scripts of index.html; FUNCTION() returns the EmbeddedPage. Files with
// the same bytes share one stored array.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/window/inline_script_hashes.h"
#include "desktop/window/page_mime.h"

namespace {

namespace fs = std::filesystem;

struct PageFile {
  std::string path;
  size_t size = 0;
  size_t blob = 0;  // index into the stored arrays
};

bool read_file(const fs::path& file, std::string& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  bytes = buffer.str();
  return static_cast<bool>(in) || in.eof();
}

bool compress(const std::string& bytes, std::string& out) {
  size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 64;
  out.assign(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

// A narrow string literal that initialises an unsigned char array: printable bytes stay, the
// rest become three-digit octal escapes (so a following digit never joins an escape).
void write_literal(std::ostream& out, const std::string& bytes) {
  out << '"';
  size_t column = 0;
  for (unsigned char c : bytes) {
    if (column >= 100) {
      out << "\"\n    \"";
      column = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out << static_cast<char>(c);
      column += 1;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out << escape;
      column += 4;
    }
  }
  out << '"';
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: lumeno-embed-page PAGE_DIR OUT.cpp FUNCTION\n";
    return 2;
  }
  fs::path root = argv[1];
  fs::path output = argv[2];
  std::string function = argv[3];
  if (!fs::is_regular_file(root / "index.html")) {
    std::cerr << "lumeno-embed-page: " << (root / "index.html").string() << " not found; build the page first\n";
    return 1;
  }

  std::vector<PageFile> files;
  std::vector<std::string> blobs;
  std::map<std::string, size_t> blob_of_bytes;
  std::string index_html;
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) found.push_back(entry.path());
  }
  for (const fs::path& file : found) {
    std::string bytes;
    if (!read_file(file, bytes)) {
      std::cerr << "lumeno-embed-page: cannot read " << file.string() << "\n";
      return 1;
    }
    // Appended, not "/" + …: g++ 12 at -O3 warns falsely on that operator+ (-Wrestrict).
    std::string path = "/";
    path += fs::relative(file, root).generic_string();
    if (path == "/index.html") index_html = bytes;
    auto [it, fresh] = blob_of_bytes.try_emplace(bytes, blobs.size());
    if (fresh) {
      std::string packed;
      if (!compress(bytes, packed)) {
        std::cerr << "lumeno-embed-page: cannot compress " << file.string() << "\n";
        return 1;
      }
      blobs.push_back(std::move(packed));
    }
    files.push_back({path, bytes.size(), it->second});
  }
  std::ranges::sort(files, {}, &PageFile::path);

  std::ostringstream out;
  out << "// Written by lumeno-embed-page from the built page; do not edit.\n"
      << "#include \"desktop/window/page_assets.h\"\n\nnamespace lumeno::desktop {\n\nnamespace {\n\n";
  for (size_t i = 0; i < blobs.size(); ++i) {
    out << "const unsigned char kBlob" << i << "[] =\n    ";
    write_literal(out, blobs[i]);
    out << ";\n";
  }
  out << "\nconst PageAsset kAssets[] = {\n";
  for (const PageFile& file : files) {
    out << "    {" << quoted(file.path) << ", {kBlob" << file.blob << ", " << blobs[file.blob].size() << "}, "
        << file.size << ", " << quoted(std::string(lumeno::desktop::mime_type_for_path(file.path))) << "},\n";
  }
  out << "};\n\n";
  std::vector<std::string> hashes = lumeno::desktop::inline_script_hash_sources(index_html);
  out << "const std::string_view kInlineScriptHashes[] = {";
  for (const std::string& hash : hashes) out << quoted(hash) << ", ";
  // An empty array is ill-formed; the span below takes only the real entries.
  out << "\"\"};\n\n}  // namespace\n\n"
      << "const EmbeddedPage& " << function << "() {\n"
      << "  static const EmbeddedPage page{kAssets, std::span(kInlineScriptHashes, " << hashes.size() << ")};\n"
      << "  return page;\n}\n\n}  // namespace lumeno::desktop\n";

  std::string text = out.str();
  std::ofstream written(output, std::ios::binary | std::ios::trunc);
  written << text;
  if (!written) {
    std::cerr << "lumeno-embed-page: cannot write " << output.string() << "\n";
    return 1;
  }
  return 0;
}
