/*
 * Keeps settings in memory and mirrors them to one JSON file that other programs may replace at
 * any time. A lookup goes through refresh(), which compares the file's identity with seen_ and,
 * when it differs, has read() and decode() produce new contents for takeUp(). A change takes the
 * lock, reads again, applies its one key and hands the result to save(), which swaps in a complete
 * new file. Once readOnly_ is set, the file is left alone and only contents_ changes. Even const
 * lookups update these members and no mutex guards them, so calls on one store must not overlap.
 */
#include "platform/posix/FileDefaults.h"

#include "platform/linux/UserFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <random>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "support/Base64.h"
#include "support/Logger.h"

namespace tervala::posix {

namespace {

// Another writer holds the lock for one write; one that holds it longer than this is stuck.
constexpr std::chrono::seconds lockWait{5};
// With a wait of 5 s, this gives at most about 1000 tries.
constexpr std::chrono::milliseconds lockPoll{5};
// The last name tried ends in .damaged-1000; after that the store gives up and turns read-only.
constexpr int damagedNames = 1000;

std::string systemMessage(int error) {
    return std::generic_category().message(error);
}

// An empty result means a shape that is not understood, such as null, 1.5 or an array; read() then
// keeps the entry as raw JSON, so that a save writes it back.
std::optional<DefaultsValue> decode(const nlohmann::json& stored) {
    if (stored.is_string()) {
        return stored.get<std::string>();
    }
    if (stored.is_boolean()) {
        return stored.get<bool>();
    }
    // A number beyond a signed 64-bit integer is a shape of its own, not a wrapped-around value.
    if (stored.is_number_integer() &&
        (!stored.is_number_unsigned() ||
         stored.get<std::uint64_t>() <=
             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        // 9223372036854775807 still arrives here, while 9223372036854775808 falls through and is
        // kept as an unknown entry.
        return stored.get<std::int64_t>();
    }
    // The object must have no other member: decoding {"data": "...", "note": 1} as bytes would
    // lose the note at the next save.
    if (stored.is_object() && stored.size() == 1 && stored.contains("data") &&
        stored["data"].is_string()) {
        if (auto bytes = base64Decode(stored["data"].get<std::string>())) {
            return std::move(*bytes);
        }
    }
    return std::nullopt;
}

// The inverse of decode(): what is written here must be read back there as the same alternative,
// so a new type needs a branch in both.
nlohmann::json encode(const DefaultsValue& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Data>) {
                // The inner pair of a string and a value makes this list an object with one
                // member, not an array.
                return {{"data", base64Encode(v)}};
            } else {
                return v;
            }
        },
        value);
}

// Counts brackets outside strings, so that a deep document is refused before it is parsed.
bool nestsDeeperThan(std::string_view text, int limit) {
    // With a limit of 64, the 65th bracket open at once ends the scan. Closing brackets too many
    // can take the depth below zero, but the parser refuses such text anyway.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // An escaped character never ends the string: in "a\"[" the middle quote is skipped,
            // so the bracket after it is still text and is not counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if ((c == '[' || c == '{') && ++depth > limit) {
            return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Goes on after a short write or an interrupted one. On false, errno holds the reason, which
// save() puts into its message.
bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                // A write that gives 0 sets no errno, so without this the caller would report some
                // earlier error.
                errno = EIO;
            }
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Created exclusively under a name of its own, so that neither a link nor another writer's file
// at the name is ever written through.
int createTemporary(const std::string& prefix, std::string& name) {
    // Gives the open descriptor, or -1 with errno set. The name is filled in either way, since
    // save() needs it for its message.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%d-%08x", static_cast<int>(::getpid()), random());
        name = prefix + suffix;
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name already taken is worth another try; a full disk or a missing permission
        // would fail the same way 100 times.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Answers as rename does: 0, or -1 with errno set. keepDamaged() relies on EEXIST meaning that the
// name is taken and ENOENT that the source is gone.
int renameWithoutReplacing(const char* from, const char* to) {
    const int moved = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    if (moved == 0 || errno != EINVAL) {
        return moved;
    }
    // A file system without the flag; the lock keeps other writers of ours out.
    struct stat info {};
    // lstat rather than stat, so that a dangling link at the target also counts as taken.
    if (::lstat(to, &info) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

// Owns one descriptor and closes it at the end of its scope. A negative number is allowed and
// means that the open failed, so callers test get() first.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now, so that a failure to close is seen.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// The advisory lock beside the defaults file, held while one writer reads and replaces it. The
// system lets go of it when the holder ends, however it ends.
class FileLock {
public:
    // Ends either with the lock held or with error() set; it does not throw for a lock it cannot
    // get, so callers must look at error() before they touch the file. The lock file is never
    // removed: if it were, two writers could each lock a different file of the same name.
    explicit FileLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600)) {
        struct stat info {};
        if (fd_.get() < 0 || ::fstat(fd_.get(), &info) != 0) {
            error_ = "cannot open the lock " + path + ": " + systemMessage(errno);
        } else if (!S_ISREG(info.st_mode)) {
            error_ = "the lock " + path + " is not a regular file";
        } else {
            take(path);
        }
    }

    const std::optional<std::string>& error() const { return error_; }

private:
    void take(const std::string& path) {
        const auto giveUp = std::chrono::steady_clock::now() + lockWait;
        // A blocking flock has no time limit, hence the polling. The lock belongs to this one open
        // of the file, so a second FileLock in the same program is kept out too, and taking one
        // while another is held runs into the time limit.
        while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                error_ = "cannot lock " + path + ": " + systemMessage(errno);
                return;
            }
            if (std::chrono::steady_clock::now() >= giveUp) {
                error_ = "another program has held the lock " + path + " for too long";
                return;
            }
            std::this_thread::sleep_for(lockPoll);
        }
    }

    // Closing this descriptor releases the lock.
    Descriptor fd_;
    std::optional<std::string> error_;
};

}  // namespace

// The change time is compared as well, since a file edited in place can keep its inode and size
// and have its modification time set back.
bool FileDefaults::Identity::operator==(const Identity& other) const {
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed);
}

// What one look at the file found; why holds the reason when it is damaged or unreadable.
struct FileDefaults::FileRead {
    enum class Kind { absent, contents, damaged, unreadable };
    Kind kind = Kind::absent;
    Contents contents;
    std::string why;
    // Set for Kind::contents alone; the other kinds leave no file to compare with later.
    std::optional<Identity> identity;
};

FileDefaults::Identity FileDefaults::identityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// The file is read right here, so the notice may be called before the constructor returns and must
// be usable by then.
FileDefaults::FileDefaults(std::filesystem::path file, Notice notice)
    : file_(std::move(file)), notice_(std::move(notice)) {
    refresh();
}

std::filesystem::path FileDefaults::standardLocation() {
    return std::filesystem::path(linuxdesktop::UserFolders::xdg(
               "XDG_CONFIG_HOME", linuxdesktop::UserFolders::home() + "/.config")) /
           "tervala" / "defaults.json";
}

// Looks before it opens, so that a FIFO or a device is never opened (an open could block or
// act on the device), and opens without following a link or blocking in case the file changed
// in between.
FileDefaults::FileRead FileDefaults::read() const {
    using Kind = FileRead::Kind;
    struct stat info {};
    if (::lstat(file_.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return {};
        }
        return {Kind::unreadable, {}, systemMessage(errno), {}};
    }
    if (!S_ISREG(info.st_mode)) {
        return {Kind::damaged, {}, "not a regular file", {}};
    }
    // Checked before the open, so a huge file costs one lstat. The size can still grow afterwards,
    // which is why the text is measured again once it is read.
    if (static_cast<std::uintmax_t>(info.st_size) > maximumSize) {
        return {Kind::damaged, {}, "larger than " + std::to_string(maximumSize) + " bytes", {}};
    }
    Descriptor fd(::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return {};
        }
        // O_NOFOLLOW gives ELOOP when a link has taken the file's place since the lstat.
        if (errno == ELOOP) {
            return {Kind::damaged, {}, "not a regular file", {}};
        }
        return {Kind::unreadable, {}, systemMessage(errno), {}};
    }
    // Overwrites info with the facts of the file actually opened, so the identity stored below
    // belongs to the text that is read, even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {Kind::damaged, {}, "not a regular file", {}};
    }
    std::string text;
    char buffer[64 * 1024];
    // The text ends at 1048576 + 65536 bytes at most, however fast the file grows, because the
    // size is tested before each read.
    while (text.size() <= maximumSize) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count == 0) {
            break;
        }
        if (count < 0 && errno != EINTR) {
            return {Kind::unreadable, {}, systemMessage(errno), {}};
        }
        // An interrupted read has a count of -1, which appends nothing and goes round again.
        text.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    }
    if (text.size() > maximumSize) {
        return {Kind::damaged, {}, "larger than " + std::to_string(maximumSize) + " bytes", {}};
    }
    // The JSON reader ends the text at a NUL, so what follows would be dropped by the next save.
    if (text.find('\0') != std::string::npos) {
        return {Kind::damaged, {}, "holds a NUL byte", {}};
    }
    if (nestsDeeperThan(text, maximumDepth)) {
        return {Kind::damaged, {}, "nested too deeply", {}};
    }
    // With exceptions off, bad JSON gives a discarded value, which is not an object; an empty file
    // therefore counts as damaged too.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_object()) {
        return {Kind::damaged, {}, "not a JSON object", {}};
    }
    FileRead found{Kind::contents, {}, {}, identityOf(info)};
    for (const auto& [key, stored] : parsed.items()) {
        if (auto value = decode(stored)) {
            found.contents.values.emplace(key, std::move(*value));
        } else {
            found.contents.unknown.emplace(key, stored);
        }
    }
    return found;
}

// A look at the file's identity costs one lstat; the file is read again only when another
// writer has replaced it.
void FileDefaults::refresh() const {
    // Reading again would replace contents_ and lose the changes that live only in memory.
    if (readOnly_) {
        return;
    }
    struct stat info {};
    std::optional<Identity> current;
    if (::lstat(file_.c_str(), &info) == 0) {
        current = identityOf(info);
    }
    // With no file there, both sides are empty and compare equal, so a store without a file does
    // not read at every lookup.
    if (current == seen_) {
        return;
    }
    FileRead found = read();
    if (found.kind == FileRead::Kind::damaged) {
        // The first look was made without the lock, and only its holder may move the file aside.
        // By the time the lock is held another writer may have put a good file there, hence the
        // second read.
        const FileLock lock(file_.string() + ".lock");
        if (lock.error()) {
            becomeReadOnly(*lock.error());
            return;
        }
        found = read();
    }
    takeUp(std::move(found));
}

// The caller holds the lock whenever found may be damaged. An unreadable file leaves contents_ as
// last known.
void FileDefaults::takeUp(FileRead found) const {
    switch (found.kind) {
        case FileRead::Kind::absent:
            contents_ = {};
            seen_.reset();
            break;
        case FileRead::Kind::contents:
            contents_ = std::move(found.contents);
            seen_ = found.identity;
            break;
        case FileRead::Kind::damaged:
            // If the damaged file cannot be moved, it must not be overwritten either, so the store
            // stops saving.
            if (const auto failure = keepDamaged(found.why)) {
                becomeReadOnly(*failure);
            } else {
                contents_ = {};
                seen_.reset();
            }
            break;
        case FileRead::Kind::unreadable:
            becomeReadOnly(found.why);
            break;
    }
}

// The first free name of defaults.json.damaged, defaults.json.damaged-2, ..., taken without
// replacing anything that is there.
std::optional<std::string> FileDefaults::keepDamaged(const std::string& why) const {
    for (int number = 1; number <= damagedNames; ++number) {
        std::string kept = file_.string() + ".damaged";
        if (number > 1) {
            kept.append("-").append(std::to_string(number));
        }
        if (renameWithoutReplacing(file_.c_str(), kept.c_str()) == 0) {
            std::string notice = "the defaults file " + file_.string();
            notice.append(" was damaged (").append(why).append("); it is kept as ");
            tell(notice.append(kept).append(" and the defaults start empty"));
            return std::nullopt;
        }
        if (errno == ENOENT) {
            return std::nullopt;  // another writer has kept it aside already
        }
        // Any other error would come back for every further name.
        if (errno != EEXIST) {
            return "cannot keep the damaged file aside: " + systemMessage(errno);
        }
    }
    return "cannot keep the damaged file aside: too many damaged copies";
}

// Nothing clears readOnly_ again, and refresh() and change() turn back early once it is set, so
// this is told once per store.
void FileDefaults::becomeReadOnly(const std::string& why) const {
    readOnly_ = why;
    tell("the defaults file " + file_.string() + " cannot be used (" + why +
         "); no change will be saved to it in this run");
}

// The notice of a damaged file runs while the lock is held; a notice that called change() on this
// store would wait five seconds and then be refused the lock.
void FileDefaults::tell(const std::string& text) const {
    if (notice_) {
        notice_(text);
    } else {
        appLog().error("defaults: %{public}s", text);
    }
}

std::optional<std::string> FileDefaults::change(std::string_view key,
                                                std::optional<DefaultsValue> value) {
    const auto apply = [&](Contents& contents) {
        // A key lives in one of the two maps at most. Without this, removing a key of unknown
        // shape would leave it in the file.
        contents.unknown.erase(std::string(key));
        if (value) {
            contents.values.insert_or_assign(std::string(key), *value);
        } else {
            contents.values.erase(std::string(key));
        }
    };
    // Needs readOnly_ to be set, as it quotes the reason.
    const auto refused = [&]() -> std::optional<std::string> {
        apply(contents_);
        return "the file cannot be used (" + *readOnly_ + ")";
    };
    if (readOnly_) {
        return refused();
    }
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    if (error) {
        apply(contents_);
        return "cannot make the folder " + file_.parent_path().string() + ": " + error.message();
    }
    const FileLock lock(file_.string() + ".lock");
    if (lock.error()) {
        apply(contents_);
        return lock.error();
    }
    // Reads even if the identity looks unchanged, so that keys others have just saved are in the
    // new file. refresh() would not do here: for a damaged file it takes the lock itself and would
    // wait for ours.
    takeUp(read());
    if (readOnly_) {
        return refused();
    }
    const Contents before = contents_;
    apply(contents_);
    // A change that changes nothing writes nothing: removing an absent key does not even create
    // the file.
    return contents_ == before ? std::nullopt : save(contents_);
}

// Under the lock: no other temporary file of ours is in use, so any left is a killed writer's.
std::optional<std::string> FileDefaults::save(const Contents& contents) {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, stored] : contents.unknown) {
        document[key] = stored;
    }
    for (const auto& [key, value] : contents.values) {
        document[key] = encode(value);
    }
    // The replace handler turns invalid UTF-8 into the replacement character; the default one
    // would throw.
    const std::string text =
        document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    const std::string prefix = file_.filename().string() + ".tmp-";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path(), ignored)) {
        // For defaults.json the prefix is "defaults.json.tmp-", which matches neither the lock nor
        // the damaged copies.
        if (entry.path().filename().string().starts_with(prefix)) {
            ::unlink(entry.path().c_str());
        }
    }

    std::string temporary;
    // Made in the same folder, since a rename replaces the file in one step only within one file
    // system.
    Descriptor fd(createTemporary(file_.string() + ".tmp-", temporary));
    if (fd.get() < 0) {
        return "cannot create " + temporary + ": " + systemMessage(errno);
    }
    struct stat info {};
    const auto failed = [&](const std::string& what) {
        // Saved first, because the unlink may overwrite errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        return what + ": " + systemMessage(error);
    };
    // Synced before the rename; otherwise a crash could leave the new name on a file whose text
    // never reached the disk.
    if (!writeAll(fd.get(), text) || ::fsync(fd.get()) != 0) {
        return failed("cannot write " + temporary);
    }
    if (::rename(temporary.c_str(), file_.c_str()) != 0) {
        return failed("cannot replace " + file_.string());
    }
    // The rename changed the file's ctime; the identity is taken after it.
    if (::fstat(fd.get(), &info) == 0) {
        // Without this the next lookup would take our own file for another writer's and read it
        // again. The open descriptor is asked, not the path, so it is surely the file written
        // here.
        seen_ = identityOf(info);
    }
    if (!fd.close()) {
        return "cannot write " + file_.string() + ": " + systemMessage(errno);
    }
    const Descriptor folder(
        ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Syncing the folder makes the rename itself last through a crash. EINVAL comes from file
    // systems that cannot sync a folder and is let pass. An error from here on is reported
    // although the new file is already in place.
    if (folder.get() < 0 || (::fsync(folder.get()) != 0 && errno != EINVAL)) {
        return "cannot sync the folder " + file_.parent_path().string() + ": " +
               systemMessage(errno);
    }
    return std::nullopt;
}

std::optional<DefaultsValue> FileDefaults::object(std::string_view key) const {
    refresh();
    auto found = contents_.values.find(key);
    if (found == contents_.values.end()) {
        return std::nullopt;
    }
    return found->second;
}

void FileDefaults::set(std::string_view key, DefaultsValue value) {
    // In a read-only store each change fails, and becomeReadOnly() has already told why, so it is
    // not logged again.
    if (const auto why = change(key, std::move(value)); why && !readOnly_) {
        appLog().error("defaults not saved: %{public}s", *why);
    }
}

void FileDefaults::remove(std::string_view key) {
    if (const auto why = change(key, std::nullopt); why && !readOnly_) {
        appLog().error("defaults not saved: %{public}s", *why);
    }
}

std::map<std::string, DefaultsValue> FileDefaults::dictionary() const {
    refresh();
    // Copied through iterators because the two maps order their keys with different comparator
    // types. Entries of unknown shape are left out.
    return {contents_.values.begin(), contents_.values.end()};
}

}  // namespace tervala::posix
