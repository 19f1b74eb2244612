#include "mt/WeightCache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "mt/Checksum.h"
#include "mt/FloatWeightSource.h"
#include "mt/ModelError.h"
#include "mt/WeightFile.h"

namespace mt {

namespace {

constexpr std::array<char, 8> magic = {'T', 'V', 'L', 'W', 'G', 'H', 'T', '\n'};
// Raised whenever the layout, or what Model::build asks for, changes.
constexpr uint32_t layoutVersion = 2;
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

std::string_view precisionName(Precision precision) {
    switch (precision) {
        case Precision::f32:
            return "fp32";
        case Precision::f16:
            return "fp16";
        case Precision::i8:
            break;
    }
    return "int8";
}

std::size_t elementBytes(Precision precision) {
    switch (precision) {
        case Precision::f32:
            return sizeof(float);
        case Precision::f16:
            return sizeof(uint16_t);
        case Precision::i8:
            break;
    }
    return 1;
}

// What the converted weights were made from and into: the precision, and each source file's
// name, size and modification time.
std::string sourceDigest(const std::filesystem::path& folder, Precision precision) {
    std::string digest =
        std::string(precisionName(precision)) + " layout " + std::to_string(layoutVersion);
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

// The cache file mapped read-only; never through a symbolic link. Its payload's checksum is read
// through the file rather than the mapping, and nothing is populated: only the pages a
// translation touches become the process's own (greedy search over fp32 weights never reads most
// of the fp32 output layer, beam search never reads its int8 estimate).
class Mapping {
public:
    static std::shared_ptr<const Mapping> open(const std::filesystem::path& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            throw damaged(path.filename().string(), systemError("cannot open"));
        }
        struct stat status {};
        void* data = MAP_FAILED;
        std::optional<uint64_t> checksum;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
            checksum = payloadChecksum(fd, static_cast<std::size_t>(status.st_size));
            data = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                          fd, 0);
        }
        ::close(fd);
        if (data == MAP_FAILED || !checksum) {
            if (data != MAP_FAILED) {
                ::munmap(data, static_cast<std::size_t>(status.st_size));
            }
            throw damaged(path.filename().string(), "not a readable regular file");
        }
        return std::shared_ptr<const Mapping>(new Mapping(static_cast<const std::byte*>(data),
                                                          static_cast<std::size_t>(status.st_size),
                                                          *checksum));
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { ::munmap(const_cast<std::byte*>(bytes_.data()), bytes_.size()); }

    std::span<const std::byte> bytes() const { return bytes_; }
    // The checksum of everything after the header, as the file held it when mapped.
    uint64_t checksum() const { return checksum_; }

private:
    Mapping(const std::byte* data, std::size_t size, uint64_t checksum)
        : bytes_(data, size), checksum_(checksum) {}

    // Read in whole pieces, a multiple of the checksum's 32 bytes each; none when a read fails
    // or comes short. This also brings the file into the page cache ahead of the faults.
    static std::optional<uint64_t> payloadChecksum(int fd, std::size_t size) {
        constexpr std::size_t pieceBytes = std::size_t{1} << 20U;
        std::vector<std::byte> piece(pieceBytes);
        Checksum checksum;
        for (std::size_t offset = headerBytes; offset < size; offset += pieceBytes) {
            const std::size_t wanted = std::min(pieceBytes, size - offset);
            if (::pread(fd, piece.data(), wanted, static_cast<off_t>(offset)) !=
                static_cast<ssize_t>(wanted)) {
                return std::nullopt;
            }
            checksum.add(std::span(piece).first(wanted));
        }
        return checksum.value();
    }

    std::span<const std::byte> bytes_;
    uint64_t checksum_;
};

// Reads the items back in the order they were written, each checked to lie inside the payload.
class MappedSource : public ModelSource {
public:
    MappedSource(std::shared_ptr<const Mapping> mapping, std::span<const std::byte> payload,
                 Precision precision, std::string fileName)
        : mapping_(std::move(mapping)),
          payload_(payload),
          precision_(precision),
          fileName_(std::move(fileName)) {}

    PackedMatrix embedding(std::initializer_list<std::string> /*names*/, int64_t rows,
                           int64_t cols) override {
        return matrix(rows, cols, precision_);
    }
    DenseWeights dense(const std::string& /*prefix*/,
                       std::initializer_list<const char*> /*projections*/, int64_t out,
                       int64_t in) override {
        PackedMatrix weight = matrix(out, in, precision_);
        return {std::move(weight), floats(out)};
    }
    std::vector<float> vector(const std::string& /*name*/, const std::vector<int64_t>& shape,
                              bool /*zerosWhenMissing*/) override {
        return floats(std::accumulate(shape.begin(), shape.end(), int64_t{1}, std::multiplies<>()));
    }
    std::optional<OutputPrescore> outputPrescore(const PackedMatrix& layer) override {
        if (precision_ == Precision::i8) {
            return std::nullopt;
        }
        PackedMatrix quantized = matrix(layer.rows(), layer.cols(), Precision::i8);
        std::vector<float> residualNorms = floats(layer.rows());
        return OutputPrescore::fromParts(std::move(quantized), std::move(residualNorms),
                                         floats(layer.rows()));
    }
    bool atEnd() const { return used_ == payload_.size(); }

private:
    const std::byte* take(int64_t count, std::size_t elementBytes) {
        const auto bytes = static_cast<std::size_t>(count) * elementBytes;
        if (count < 0 || padded(bytes) > payload_.size() - used_) {
            throw damaged(fileName_, "shorter than its model");
        }
        const std::byte* item = payload_.data() + used_;
        used_ += padded(bytes);
        return item;
    }
    PackedMatrix matrix(int64_t rows, int64_t cols, Precision precision) {
        WeightMatrix view{.precision = precision,
                          .rows = rows,
                          .cols = cols,
                          .data = take(rows * cols, elementBytes(precision)),
                          .scales = nullptr};
        if (precision == Precision::i8) {
            view.scales = reinterpret_cast<const float*>(take(rows, sizeof(float)));
            view.rowSums = reinterpret_cast<const int32_t*>(take(rows, sizeof(int32_t)));
        }
        return PackedMatrix::borrowing(view, mapping_);
    }
    std::vector<float> floats(int64_t count) {
        const auto* first = reinterpret_cast<const float*>(take(count, sizeof(float)));
        return {first, first + count};
    }

    std::shared_ptr<const Mapping> mapping_;
    std::span<const std::byte> payload_;
    Precision precision_;
    std::string fileName_;
    std::size_t used_ = 0;
};

// A file written under a temporary name in the folder, created exclusively, so that nothing at
// that name (a symbolic link, another writer's file) is ever written through.
class CacheWriter {
public:
    CacheWriter(const std::filesystem::path& folder, const std::string& fileName)
        : temporary_((folder / (fileName + ".XXXXXX")).string()) {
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
    RecordingSource(const WeightFile& weights, Precision precision, CacheWriter& writer)
        : converted_(weights, precision), writer_(writer) {}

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
    std::optional<OutputPrescore> outputPrescore(const PackedMatrix& layer) override {
        std::optional<OutputPrescore> prescore = converted_.outputPrescore(layer);
        if (prescore) {
            record(prescore->quantized());
            writer_.add(prescore->residualNorms().data(),
                        prescore->residualNorms().size() * sizeof(float));
            writer_.add(prescore->norms().data(), prescore->norms().size() * sizeof(float));
        }
        return prescore;
    }

private:
    void record(const PackedMatrix& matrix) {
        const WeightMatrix view = matrix.view();
        const auto rows = static_cast<std::size_t>(view.rows);
        writer_.add(view.data,
                    rows * static_cast<std::size_t>(view.cols) * elementBytes(view.precision));
        if (view.precision == Precision::i8) {
            writer_.add(view.scales, rows * sizeof(float));
            writer_.add(view.rowSums, rows * sizeof(int32_t));
        }
    }

    FloatWeightSource converted_;
    CacheWriter& writer_;
};

Model openMapped(const std::filesystem::path& folder, const ModelConfig& config,
                 Precision precision) {
    const std::string name = WeightCache::fileName(precision);
    const std::shared_ptr<const Mapping> mapping = Mapping::open(folder / name);
    const std::span<const std::byte> bytes = mapping->bytes();
    Header header{};
    if (bytes.size() < headerBytes) {
        throw damaged(name, "shorter than its header");
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    const std::string digest = sourceDigest(folder, precision);
    const bool current =
        header.magic == magic && header.version == layoutVersion &&
        header.digestBytes == digest.size() &&
        std::memcmp(bytes.data() + sizeof header, digest.data(), digest.size()) == 0;
    if (!current) {
        throw damaged(name, "made from other files or by another version");
    }
    const std::span<const std::byte> payload = bytes.subspan(headerBytes);
    if (header.payloadBytes != payload.size() || header.checksum != mapping->checksum()) {
        throw damaged(name, "its checksum does not match");
    }
    MappedSource source(mapping, payload, precision, name);
    Model model = Model::build(source, config);
    if (!source.atEnd()) {
        throw damaged(name, "longer than its model");
    }
    return model;
}

}  // namespace

std::string WeightCache::fileName(Precision precision) {
    return "model.tervala-" + std::string(precisionName(precision));
}

std::optional<Model> WeightCache::open(const std::filesystem::path& folder,
                                       const ModelConfig& config, Precision precision,
                                       const Log& log) {
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder / fileName(precision)))) {
        return std::nullopt;
    }
    try {
        return openMapped(folder, config, precision);
    } catch (const ModelError& error) {
        log("converted weights not used, converting again: " + error.error().message());
        return std::nullopt;
    }
}

Model WeightCache::build(const std::filesystem::path& folder, const ModelConfig& config,
                         const WeightFile& weights, Precision precision, const Log& log) {
    // Read before converting: a source replaced meanwhile then leaves a stale file, not a wrong
    // one.
    const std::string digest = sourceDigest(folder, precision);
    try {
        CacheWriter writer(folder, fileName(precision));
        RecordingSource source(weights, precision, writer);
        Model converted = Model::build(source, config);
        writer.finish(folder / fileName(precision), digest);
        std::optional<Model> mapped = open(folder, config, precision, log);
        return mapped ? std::move(*mapped) : std::move(converted);
    } catch (const ModelError&) {
        throw;
    } catch (const std::runtime_error& error) {
        log(std::string("converted the weights in memory only: ") + error.what());
    }
    return Model::load(weights, config, precision);
}

Model WeightCache::load(const std::filesystem::path& folder, const ModelConfig& config,
                        const WeightFile& weights, Precision precision, const Log& log) {
    if (std::optional<Model> model = open(folder, config, precision, log)) {
        return std::move(*model);
    }
    return build(folder, config, weights, precision, log);
}

}  // namespace mt
