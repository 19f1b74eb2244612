#include "mt/WeightCache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

#include "mt/Checksum.h"
#include "mt/FloatWeightSource.h"
#include "mt/ModelError.h"
#include "mt/WeightFile.h"

namespace mt {

namespace {

constexpr std::array<char, 8> magic = {'T', 'V', 'L', 'I', 'N', 'T', '8', '\n'};
// Raised whenever the layout, or what Model::build asks for, changes.
constexpr uint32_t layoutVersion = 1;
// The payload starts on a page; every item in it on a cache line, which the kernels' loads like.
constexpr std::size_t headerBytes = 4096;
constexpr std::size_t itemAlignment = 64;

struct Header {
    std::array<char, 8> magic;
    uint32_t version;
    uint32_t digestBytes;
    uint64_t payloadBytes;
    uint64_t checksum;
    // Then the digest, within the header's bytes.
};

std::size_t padded(std::size_t bytes) {
    return (bytes + itemAlignment - 1) / itemAlignment * itemAlignment;
}

// What the converted weights were made from: each source file's name, size and modification time.
std::string sourceDigest(const std::filesystem::path& folder) {
    std::string digest = "int8 layout " + std::to_string(layoutVersion);
    for (const char* name : {"config.json", "model.safetensors", "pytorch_model.bin"}) {
        struct stat status {};
        if (::stat((folder / name).c_str(), &status) == 0) {
            digest += std::string("; ") + name + " " + std::to_string(status.st_size) + " " +
                      std::to_string(status.st_mtim.tv_sec) + "." +
                      std::to_string(status.st_mtim.tv_nsec);
        }
    }
    return digest;
}

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);  // NOLINT(concurrency-mt-unsafe)
}

// The cache file mapped read-only; never through a symbolic link.
class Mapping {
public:
    static std::shared_ptr<const Mapping> open(const std::filesystem::path& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            throw damaged(WeightCache::fileName, systemError("cannot open"));
        }
        struct stat status {};
        void* data = MAP_FAILED;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
            data = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ,
                          MAP_PRIVATE | MAP_POPULATE, fd, 0);
        }
        ::close(fd);
        if (data == MAP_FAILED) {
            throw damaged(WeightCache::fileName, "not a readable regular file");
        }
        return std::shared_ptr<const Mapping>(new Mapping(
            static_cast<const std::byte*>(data), static_cast<std::size_t>(status.st_size)));
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { ::munmap(const_cast<std::byte*>(bytes_.data()), bytes_.size()); }

    std::span<const std::byte> bytes() const { return bytes_; }

private:
    Mapping(const std::byte* data, std::size_t size) : bytes_(data, size) {}
    std::span<const std::byte> bytes_;
};

// Reads the items back in the order they were written, each checked to lie inside the payload.
class MappedSource : public ModelSource {
public:
    MappedSource(std::shared_ptr<const Mapping> mapping, std::span<const std::byte> payload)
        : mapping_(std::move(mapping)), payload_(payload) {}

    PackedMatrix embedding(std::initializer_list<std::string> /*names*/, int64_t rows,
                           int64_t cols) override {
        return matrix(rows, cols);
    }
    DenseWeights dense(const std::string& /*prefix*/,
                       std::initializer_list<const char*> /*projections*/, int64_t out,
                       int64_t in) override {
        PackedMatrix weight = matrix(out, in);
        return {std::move(weight), floats(out)};
    }
    std::vector<float> vector(const std::string& /*name*/, const std::vector<int64_t>& shape,
                              bool /*zerosWhenMissing*/) override {
        return floats(std::accumulate(shape.begin(), shape.end(), int64_t{1}, std::multiplies<>()));
    }
    bool atEnd() const { return used_ == payload_.size(); }

private:
    const std::byte* take(int64_t count, std::size_t elementBytes) {
        const auto bytes = static_cast<std::size_t>(count) * elementBytes;
        if (count < 0 || padded(bytes) > payload_.size() - used_) {
            throw damaged(WeightCache::fileName, "shorter than its model");
        }
        const std::byte* item = payload_.data() + used_;
        used_ += padded(bytes);
        return item;
    }
    PackedMatrix matrix(int64_t rows, int64_t cols) {
        const std::byte* data = take(rows * cols, 1);
        const std::byte* scales = take(rows, sizeof(float));
        const std::byte* rowSums = take(rows, sizeof(int32_t));
        return PackedMatrix::borrowing({.precision = Precision::i8,
                                        .rows = rows,
                                        .cols = cols,
                                        .data = data,
                                        .scales = reinterpret_cast<const float*>(scales),
                                        .rowSums = reinterpret_cast<const int32_t*>(rowSums)},
                                       mapping_);
    }
    std::vector<float> floats(int64_t count) {
        const auto* first = reinterpret_cast<const float*>(take(count, sizeof(float)));
        return {first, first + count};
    }

    std::shared_ptr<const Mapping> mapping_;
    std::span<const std::byte> payload_;
    std::size_t used_ = 0;
};

// A file written under a temporary name in the folder, created exclusively, so that nothing at
// that name (a symbolic link, another writer's file) is ever written through.
class CacheWriter {
public:
    explicit CacheWriter(const std::filesystem::path& folder)
        : temporary_((folder / (std::string(WeightCache::fileName) + ".XXXXXX")).string()) {
        fd_ = ::mkstemp(temporary_.data());
        if (fd_ < 0) {
            throw std::runtime_error(systemError("cannot create a file in " + folder.string()));
        }
        ::fchmod(fd_, 0644);
        buffer_.resize(headerBytes);  // the header, written last
        flushed_ = 0;
    }
    CacheWriter(const CacheWriter&) = delete;
    CacheWriter& operator=(const CacheWriter&) = delete;
    ~CacheWriter() {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(temporary_.c_str());
        }
    }

    void add(const void* data, std::size_t bytes) {
        const auto* first = static_cast<const std::byte*>(data);
        buffer_.insert(buffer_.end(), first, first + bytes);
        buffer_.resize(buffer_.size() + padded(bytes) - bytes);
        if (buffer_.size() >= flushBytes) {
            flush();
        }
    }

    // Writes the header, syncs, and renames the file into place.
    void finish(const std::filesystem::path& target, const std::string& digest) {
        flush();
        std::array<std::byte, headerBytes> header{};
        const Header fields{.magic = magic,
                            .version = layoutVersion,
                            .digestBytes = static_cast<uint32_t>(digest.size()),
                            .payloadBytes = payloadBytes_,
                            .checksum = checksum_.value()};
        if (sizeof fields + digest.size() > header.size()) {
            throw std::runtime_error("the digest does not fit the header");
        }
        std::memcpy(header.data(), &fields, sizeof fields);
        std::memcpy(header.data() + sizeof fields, digest.data(), digest.size());
        if (::pwrite(fd_, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) ||
            ::fsync(fd_) != 0) {
            throw std::runtime_error(systemError("cannot write " + temporary_));
        }
        ::close(std::exchange(fd_, -1));
        if (::rename(temporary_.c_str(), target.c_str()) != 0) {
            const std::string error = systemError("cannot rename " + temporary_);
            ::unlink(temporary_.c_str());
            throw std::runtime_error(error);
        }
        // The rename itself is durable once the folder is synced.
        const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }

private:
    static constexpr std::size_t flushBytes = 4 << 20;

    void flush() {
        const std::size_t skip = flushed_ == 0 ? headerBytes : 0;  // header space, unhashed
        const std::span<const std::byte> payload = std::span(buffer_).subspan(skip);
        checksum_.add(payload);
        payloadBytes_ += payload.size();
        for (std::size_t written = 0; written < buffer_.size();) {
            const ssize_t result = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
            if (result <= 0) {
                throw std::runtime_error(systemError("cannot write " + temporary_));
            }
            written += static_cast<std::size_t>(result);
        }
        flushed_ += buffer_.size();
        buffer_.clear();
    }

    std::string temporary_;
    int fd_ = -1;
    std::vector<std::byte> buffer_;
    std::size_t flushed_ = 0;
    uint64_t payloadBytes_ = 0;
    Checksum checksum_;
};

// Converts from the weight file and writes each item as Model::build takes it.
class RecordingSource : public ModelSource {
public:
    RecordingSource(const WeightFile& weights, CacheWriter& writer)
        : converted_(weights, Precision::i8), writer_(writer) {}

    PackedMatrix embedding(std::initializer_list<std::string> names, int64_t rows,
                           int64_t cols) override {
        PackedMatrix matrix = converted_.embedding(names, rows, cols);
        record(matrix);
        return matrix;
    }
    DenseWeights dense(const std::string& prefix, std::initializer_list<const char*> projections,
                       int64_t out, int64_t in) override {
        DenseWeights dense = converted_.dense(prefix, projections, out, in);
        record(dense.weight);
        writer_.add(dense.bias.data(), dense.bias.size() * sizeof(float));
        return dense;
    }
    std::vector<float> vector(const std::string& name, const std::vector<int64_t>& shape,
                              bool zerosWhenMissing) override {
        std::vector<float> values = converted_.vector(name, shape, zerosWhenMissing);
        writer_.add(values.data(), values.size() * sizeof(float));
        return values;
    }

private:
    void record(const PackedMatrix& matrix) {
        const WeightMatrix view = matrix.view();
        const auto rows = static_cast<std::size_t>(view.rows);
        writer_.add(view.data, rows * static_cast<std::size_t>(view.cols));
        writer_.add(view.scales, rows * sizeof(float));
        writer_.add(view.rowSums, rows * sizeof(int32_t));
    }

    FloatWeightSource converted_;
    CacheWriter& writer_;
};

Model openMapped(const std::filesystem::path& folder, const ModelConfig& config) {
    const std::shared_ptr<const Mapping> mapping = Mapping::open(folder / WeightCache::fileName);
    const std::span<const std::byte> bytes = mapping->bytes();
    Header header{};
    if (bytes.size() < headerBytes) {
        throw damaged(WeightCache::fileName, "shorter than its header");
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    const std::string digest = sourceDigest(folder);
    const bool current =
        header.magic == magic && header.version == layoutVersion &&
        header.digestBytes == digest.size() &&
        std::memcmp(bytes.data() + sizeof header, digest.data(), digest.size()) == 0;
    if (!current) {
        throw damaged(WeightCache::fileName, "made from other files or by another version");
    }
    const std::span<const std::byte> payload = bytes.subspan(headerBytes);
    Checksum checksum;
    checksum.add(payload);
    if (header.payloadBytes != payload.size() || header.checksum != checksum.value()) {
        throw damaged(WeightCache::fileName, "its checksum does not match");
    }
    MappedSource source(mapping, payload);
    Model model = Model::build(source, config);
    if (!source.atEnd()) {
        throw damaged(WeightCache::fileName, "longer than its model");
    }
    return model;
}

}  // namespace

std::optional<Model> WeightCache::open(const std::filesystem::path& folder,
                                       const ModelConfig& config, const Log& log) {
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder / fileName))) {
        return std::nullopt;
    }
    try {
        return openMapped(folder, config);
    } catch (const ModelError& error) {
        log("converted weights not used, converting again: " + error.error().message());
        return std::nullopt;
    }
}

Model WeightCache::build(const std::filesystem::path& folder, const ModelConfig& config,
                         const WeightFile& weights, const Log& log) {
    // Read before converting: a source replaced meanwhile then leaves a stale file, not a wrong
    // one.
    const std::string digest = sourceDigest(folder);
    try {
        CacheWriter writer(folder);
        RecordingSource source(weights, writer);
        Model converted = Model::build(source, config);
        writer.finish(folder / fileName, digest);
        std::optional<Model> mapped = open(folder, config, log);
        return mapped ? std::move(*mapped) : std::move(converted);
    } catch (const ModelError&) {
        throw;
    } catch (const std::runtime_error& error) {
        log(std::string("converted the weights in memory only: ") + error.what());
    }
    return Model::load(weights, config, Precision::i8);
}

Model WeightCache::load(const std::filesystem::path& folder, const ModelConfig& config,
                        const WeightFile& weights, const Log& log) {
    if (std::optional<Model> model = open(folder, config, log)) {
        return std::move(*model);
    }
    return build(folder, config, weights, log);
}

}  // namespace mt
