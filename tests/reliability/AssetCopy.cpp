#include "AssetCopy.h"

#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <random>

#include "engine/Files.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

namespace fs = std::filesystem;

namespace {

// Bitwise CRC-32 as PNG requires it. 0u - (crc & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is applied without a branch.
std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string bigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The length counts the data alone, while the CRC covers type and data. An empty IEND is therefore
// 12 bytes: a zero length, four letters and the CRC.
std::string chunk(const std::string& type, const std::string& data) {
    return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian(crc32(type + data));
}

// 68 bytes: signature, a header of 30000 x 30000 8-bit grey pixels, one tiny
// compressed block (an empty stored deflate block) and the end chunk.
std::string hugeHeaderPng() {
    // 13 bytes: width, height, bit depth 8, then zeros for grey, compression, filter and no
    // interlace.
    const std::string ihdr = bigEndian(30000) + bigEndian(30000) + std::string{8, 0, 0, 0, 0};
    // zlib header, a final stored block of length 0 with its complement FFFF, and the Adler-32 of
    // no data, which is 1.
    const std::string idat{0x78, 0x01, 0x01, 0x00, 0x00, static_cast<char>(0xFF), static_cast<char>(0xFF),
                           0x00, 0x00, 0x00, 0x01};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", "");
}

}  // namespace

const char* AssetCopy::name(Damage d) {
    switch (d) {
    case Damage::Missing: return "missing";
    case Damage::Empty: return "empty";
    case Damage::Truncated: return "truncated";
    case Damage::RandomBytes: return "random bytes";
    case Damage::Svg: return "svg";
    case Damage::HugeHeader: return "huge header";
    case Damage::Fifo: return "fifo";
    case Damage::Folder: return "folder";
    case Damage::Device: return "link to dev zero";
    case Damage::Oversized: return "oversized";
    }
    return "?";
}

AssetCopy::AssetCopy() {
    // The process id keeps test processes running at the same time out of each other's folder; the
    // removal below clears anything left under a reused id.
    root_ = (fs::temp_directory_path() / ("hidden-ten-assets-" + std::to_string(::getpid()))).string();
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Link targets must be absolute, since a relative one would be resolved from the temporary
    // folder.
    for (const auto& entry : fs::directory_iterator(HIDDEN_TEN_ASSET_DIR))
        fs::create_symlink(fs::absolute(entry.path()), fs::path(root_) / entry.path().filename());
}

AssetCopy::~AssetCopy() {
    // The error_code overload keeps a failed cleanup from throwing out of the destructor. Links
    // are removed without following them.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void AssetCopy::damage(const std::string& file, Damage damage, std::size_t truncateTo) {
    // One damaged file at a time: the last case's goes back first.
    for (const std::string& earlier : damaged_) {
        // remove_all copes with whatever the last case left: a file, a folder, a FIFO or nothing.
        fs::remove_all(fs::path(root_) / earlier);
        fs::create_symlink(fs::absolute(fs::path(HIDDEN_TEN_ASSET_DIR) / earlier), fs::path(root_) / earlier);
    }
    damaged_ = {file};
    const fs::path original = fs::path(HIDDEN_TEN_ASSET_DIR) / file;
    const fs::path copy = fs::path(root_) / file;
    std::string bytes;
    {
        std::ifstream in(original, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The link must go before anything is written, because opening it for writing would overwrite
    // the real asset.
    fs::remove(copy);
    switch (damage) {
    case Damage::Missing: return;
    case Damage::Empty: bytes.clear(); break;
    case Damage::Truncated: bytes.resize(truncateTo ? truncateTo : bytes.size() / 2); break;
    case Damage::RandomBytes: {
        // Seeding from the name gives a file the same noise each time within a run.
        std::mt19937 rng(static_cast<std::uint32_t>(std::hash<std::string>()(file)));
        for (char& c : bytes) c = static_cast<char>(rng());
        break;
    }
    case Damage::Svg:
        bytes =
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64"/></svg>)";
        break;
    case Damage::HugeHeader: bytes = hugeHeaderPng(); break;
    // Returns at once, since opening a FIFO for writing would block until a reader appears.
    case Damage::Fifo: ::mkfifo(copy.c_str(), 0600); return;
    case Damage::Folder: fs::create_directory(copy); return;
    case Damage::Device: fs::create_symlink("/dev/zero", copy); return;
    case Damage::Oversized:
        // The file, then zeros (sparse) to one byte over the limit given or over
        // what is read whole: its header still says what it is.
        std::ofstream(copy, std::ios::binary) << bytes;
        // The temporary stream above is already closed, so its bytes are on disk before the
        // resize. A limit of 1 << 20 gives 1048577 bytes.
        fs::resize_file(copy, (truncateTo ? truncateTo : engine::Files::kMaxBytes) + 1);
        return;
    }
    std::ofstream(copy, std::ios::binary) << bytes;
}

// The observer holds this object's address, so the object must stay where it is until the
// destructor unsets the observer.
LogLines::LogLines() {
    engine::setLogObserver(
        [this](const std::string& tag, const std::string& text) { lines_.push_back("[" + tag + "] " + text); });
}

LogLines::~LogLines() { engine::setLogObserver({}); }

std::vector<std::string> LogLines::mentioning(const std::string& text) const {
    std::vector<std::string> out;
    for (const std::string& line : lines_)
        if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
}

namespace {
// Depth first, a parent before its children; node must not be null.
void collect(const engine::Node* node, const std::string& picture, std::vector<const engine::Node*>& out) {
    if (auto* sprite = dynamic_cast<const engine::Sprite*>(node); sprite && sprite->picture() == picture)
        out.push_back(node);
    for (const engine::Node* child : node->childrenInDrawOrder()) collect(child, picture, out);
}
}  // namespace

// Empty when no scene is running. The pointers are borrowed, so use them before another frame can
// destroy the nodes.
std::vector<const engine::Node*> nodesShowing(engine::Director& director, const std::string& picture) {
    std::vector<const engine::Node*> out;
    if (const engine::Scene* scene = director.runningScene()) collect(scene, picture, out);
    return out;
}
