/*
 * Reads the pickles of a PyTorch checkpoint without running anything they name. Each public method
 * runs a new Machine from the reader's position to the pickle's STOP, moves the position past it,
 * and then picks what it wants out of the root value. Consecutive pickles must therefore be read
 * or skipped in the order they are stored. The machine knows a small set of opcodes and globals
 * and throws on the rest. Tensor data is not read here: tensors come out as a storage index,
 * offset and shape, and the storages as entries of the StateDict.
 */
#include "mt/PickleReader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "mt/ModelError.h"

namespace mt {

namespace {

// Opcode bytes of the pickle format, limited to those that step handles. tuple1 to tuple3 must
// stay consecutive, because step works out the item count from the byte.
enum Opcode : uint8_t {
    mark = '(',
    stop = '.',
    binint = 'J',
    binint1 = 'K',
    binint2 = 'M',
    none = 'N',
    binpersid = 'Q',
    reduce = 'R',
    binunicode = 'X',
    append = 'a',
    build = 'b',
    global = 'c',
    appends = 'e',
    binget = 'h',
    longBinget = 'j',
    binput = 'q',
    longBinput = 'r',
    setitem = 's',
    tuple = 't',
    setitems = 'u',
    emptyDict = '}',
    emptyList = ']',
    emptyTuple = ')',
    proto = 0x80,
    tuple1 = 0x85,
    tuple2 = 0x86,
    tuple3 = 0x87,
    newtrue = 0x88,
    newfalse = 0x89,
    long1 = 0x8a,
    shortBinunicode = 0x8c,
    memoize = 0x94,
    frame = 0x95,
};

// The only globals a state dict needs. Each maps to what the machine builds for it.
enum class Callable { orderedDict, rebuildTensor, storageType };

// The keys are module and name joined by one space, the form pushGlobal builds. A new storage type
// also needs its case in storageOf, which otherwise takes it for fp32.
const std::map<std::string, Callable>& allowedGlobals() {
    static const std::map<std::string, Callable> globals = {
        {"collections OrderedDict", Callable::orderedDict},
        {"torch._utils _rebuild_tensor_v2", Callable::rebuildTensor},
        {"torch FloatStorage", Callable::storageType},
        {"torch HalfStorage", Callable::storageType},
        {"torch BFloat16Storage", Callable::storageType},
    };
    return globals;
}

// dtypeName points at a string literal, so it can be copied around freely and outlives the reader.
struct Storage {
    TensorView::DType dtype;
    const char* dtypeName;
};

Storage storageOf(const std::string& global) {
    if (global == "torch HalfStorage") {
        return {TensorView::DType::f16, "F16"};
    }
    if (global == "torch BFloat16Storage") {
        return {TensorView::DType::bf16, "BF16"};
    }
    return {TensorView::DType::f32, "F32"};
}

// A small handle that is copied by value. Two copies with the same container index mean the same
// container, so an item added through one is seen through the other, as pickle's memo requires.
struct Value {
    enum class Kind : uint8_t {
        none,
        boolean,
        integer,
        string,
        global,
        list,
        tuple,
        dict,
        storage,
        tensor
    };
    Kind kind = Kind::none;
    // The integer or boolean; else the index of the string ("module name" of a global),
    // container, storage or tensor.
    int64_t number = 0;
};

// One pickle's stack machine. Strings and containers live in arenas and values refer to them by
// index, so memo copies are cheap and a self-referencing container cannot make a cycle of
// owners. What it holds is charged against a budget of a few times the file's size: a pickle
// of memo gets or empty lists must not make the reader hold many times the file.
class Machine {
public:
    // The file name and dict are held by reference and must outlive the machine. For a 1 MiB file
    // the budget is 8 MiB + 16 MiB = 24 MiB; the fixed part leaves room for small files.
    Machine(std::span<const std::byte> bytes, std::size_t at, const std::string& fileName,
            std::size_t fileSize, StateDict& dict)
        : bytes_(bytes),
          at_(at),
          fileName_(fileName),
          dict_(dict),
          budget_(budgetFactor * fileSize + budgetFloor) {}

    Value run() {
        while (!stopped_) {
            step(nextByte());
        }
        // A MARK that was never used up means the pickle is malformed, even when a single value is
        // left.
        if (stack_.size() != 1 || !marks_.empty()) {
            fail("the pickle does not end with exactly one value");
        }
        return stack_.back();
    }

    // After run this is the byte just past STOP, where a following pickle would begin.
    std::size_t position() const { return at_; }

    // Checks the kind before number is used as an index into containers_. The reference lasts only
    // until the next pushContainer, which may move the vectors.
    const std::vector<Value>& items(const Value& value, Value::Kind kind, const char* what) const {
        if (value.kind != kind) {
            fail(std::string("expected ") + what);
        }
        return containers_[static_cast<std::size_t>(value.number)];
    }

    // Neither this nor text checks the kind: the caller must have done so, since number would
    // otherwise index the wrong arena.
    const PickledTensor& tensor(const Value& value) const {
        return tensors_[static_cast<std::size_t>(value.number)];
    }

    const std::string& text(const Value& value) const {
        return strings_[static_cast<std::size_t>(value.number)];
    }

    // The byte reported is the read position, which is already past the opcode and the operands
    // taken so far.
    [[noreturn]] void fail(const std::string& reason) const {
        throw damaged(fileName_, "pickle at byte " + std::to_string(at_) + ": " + reason);
    }

private:
    static constexpr std::size_t budgetFactor = 8;
    static constexpr std::size_t budgetFloor = std::size_t{16} << 20U;
    // What the reader's structures spend on each thing it holds, near enough; a value is counted
    // twice, for the stack's spare room and the move from the stack into its container.
    static constexpr std::size_t valueCost = 2 * sizeof(Value);
    static constexpr std::size_t containerCost = sizeof(std::vector<Value>) + 16;
    static constexpr std::size_t memoCost = 48;

    // Spending is never given back when values are popped, so the budget limits the total work of
    // a pickle as well as what it holds at one time.
    void charge(std::size_t bytes) {
        spent_ += bytes;
        if (spent_ > budget_) {
            fail("the pickle holds more values than a file of its size can need");
        }
    }

    void push(Value value) {
        charge(valueCost);
        stack_.push_back(value);
    }

    // Stores the value on top and leaves it on the stack. Overwriting an entry takes no new memory
    // and is not charged.
    void remember(uint32_t index) {
        const Value value = top();
        if (memo_.insert_or_assign(index, value).second) {
            charge(memoCost);
        }
    }

    // Runs one opcode. Operands in the byte stream are taken first, then stack items are popped,
    // and the result is pushed.
    void step(uint8_t opcode) {
        switch (opcode) {
            case proto:
                nextByte();
                break;
            case frame:
                // The eight bytes are the frame's length. The whole pickle is already in memory,
                // so frames need no handling of their own.
                take(8);
                break;
            case stop:
                stopped_ = true;
                break;
            case mark:
                // A mark is kept as the stack's height, not as a value on the stack, so the values
                // pushed after it are those from that index on.
                marks_.push_back(stack_.size());
                break;
            case none:
                push({});
                break;
            case newtrue:
            case newfalse:
                push({Value::Kind::boolean, opcode == newtrue ? 1 : 0});
                break;
            case binint:
                push({Value::Kind::integer, takeLittle<int32_t>()});
                break;
            case binint1:
                push({Value::Kind::integer, takeLittle<uint8_t>()});
                break;
            case binint2:
                push({Value::Kind::integer, takeLittle<uint16_t>()});
                break;
            case long1:
                pushLong();
                break;
            case binunicode:
                pushString(takeLittle<uint32_t>());
                break;
            case shortBinunicode:
                pushString(takeLittle<uint8_t>());
                break;
            case emptyDict:
                pushContainer(Value::Kind::dict, {});
                break;
            case emptyList:
                pushContainer(Value::Kind::list, {});
                break;
            case emptyTuple:
                pushContainer(Value::Kind::tuple, {});
                break;
            case tuple:
                pushContainer(Value::Kind::tuple, popToMark());
                break;
            case tuple1:
            case tuple2:
            case tuple3:
                // The opcode gives the length: 0x87 - 0x85 + 1 = 3 items for tuple3.
                pushContainer(Value::Kind::tuple, popCount(opcode - tuple1 + 1));
                break;
            case binput:
                remember(takeLittle<uint8_t>());
                break;
            case longBinput:
                remember(takeLittle<uint32_t>());
                break;
            case memoize:
                // MEMOIZE carries no index; the format defines it as the number of entries stored
                // so far.
                remember(static_cast<uint32_t>(memo_.size()));
                break;
            case binget:
                pushMemo(takeLittle<uint8_t>());
                break;
            case longBinget:
                pushMemo(takeLittle<uint32_t>());
                break;
            case setitem:
                addItems(Value::Kind::dict, popCount(2));
                break;
            case setitems:
                addItems(Value::Kind::dict, popToMark());
                break;
            case append:
                addItems(Value::Kind::list, popCount(1));
                break;
            case appends:
                addItems(Value::Kind::list, popToMark());
                break;
            case global:
                pushGlobal();
                break;
            case binpersid:
                pushStorage(pop());
                break;
            case reduce:
                callReduce();
                break;
            case build:
                // The state lies above the object it belongs to, so it is popped first and the
                // dict stays on the stack as the result.
                pop();  // an OrderedDict's attributes (a state dict's _metadata) are not needed
                if (top().kind != Value::Kind::dict) {
                    fail("BUILD on something other than a dict");
                }
                break;
            default:
                fail("opcode 0x" + hex(opcode) + " is not one a state dict uses");
        }
    }

    static std::string hex(uint8_t byte) {
        const char* digits = "0123456789abcdef";
        return {digits[byte >> 4], digits[byte & 15]};
    }

    uint8_t nextByte() { return static_cast<uint8_t>(take(1)[0]); }

    std::span<const std::byte> take(std::size_t count) {
        // Compared with what is left rather than as at_ + count, which could overflow for a huge
        // count. at_ never exceeds the size, so the subtraction cannot wrap.
        if (count > bytes_.size() - at_) {
            fail("the pickle is cut short");
        }
        const std::span<const std::byte> taken = bytes_.subspan(at_, count);
        at_ += count;
        return taken;
    }

    template <class T>
    T takeLittle() {
        T value{};
        // The operand can start at any byte, so it is copied instead of read through a cast
        // pointer. Pickle stores these numbers low byte first, and the copy relies on a host that
        // does the same.
        std::memcpy(&value, take(sizeof(T)).data(), sizeof(T));
        return value;
    }

    std::string takeLine() {
        std::string line;
        for (char c = 0; (c = static_cast<char>(nextByte())) != '\n';) {
            // Without a limit, a missing newline would make the rest of the pickle one name.
            if (line.size() > 256) {
                fail("a global's name is too long");
            }
            line += c;
        }
        return line;
    }

    Value pop() {
        // Values below the latest mark belong to an outer construct and cannot be popped until
        // popToMark removes that mark. This also keeps the stack at least as high as every mark.
        if (stack_.empty() || (!marks_.empty() && stack_.size() <= marks_.back())) {
            fail("the stack is empty");
        }
        const Value value = stack_.back();
        stack_.pop_back();
        return value;
    }

    Value& top() {
        if (stack_.empty()) {
            fail("the stack is empty");
        }
        return stack_.back();
    }

    // Values leave the stack last first, so they are reversed to the order in which they were
    // pushed: key before value, and a tuple's items from first to last.
    std::vector<Value> popCount(int count) {
        std::vector<Value> values;
        values.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            values.push_back(pop());
        }
        std::reverse(values.begin(), values.end());
        return values;
    }

    std::vector<Value> popToMark() {
        if (marks_.empty()) {
            fail("no MARK to pop to");
        }
        // The mark is never above the stack's height, because pop stops at it, so the range is
        // valid and may be empty. With the mark gone, the container that was under it is on top
        // for addItems.
        const auto first = static_cast<std::ptrdiff_t>(marks_.back());
        marks_.pop_back();
        std::vector<Value> values(stack_.begin() + first, stack_.end());
        stack_.resize(static_cast<std::size_t>(first));
        return values;
    }

    // LONG1 holds a length byte and then a two's complement number, low byte first. No bytes at
    // all mean 0.
    void pushLong() {
        const std::size_t length = takeLittle<uint8_t>();
        const std::span<const std::byte> digits = take(length);
        if (length > 8) {
            fail("an integer is wider than 64 bits");
        }
        uint64_t bits = 0;
        for (std::size_t i = 0; i < length; ++i) {
            bits |= static_cast<uint64_t>(digits[i]) << (8 * i);
        }
        // The top bit of the last byte is the sign: the single byte ff becomes -1, while ff 00
        // stays 255. Eight bytes fill the number already, and shifting by 64 would be undefined.
        if (length > 0 && length < 8 && (static_cast<uint8_t>(digits[length - 1]) & 0x80) != 0) {
            bits |= ~uint64_t{0} << (8 * length);  // sign-extend
        }
        push({Value::Kind::integer, static_cast<int64_t>(bits)});
    }

    void pushString(std::size_t length) {
        // take fails on a length beyond the pickle's end before any string is allocated.
        const std::span<const std::byte> text = take(length);
        pushText(Value::Kind::string,
                 std::string(reinterpret_cast<const char*>(text.data()), text.size()));
    }

    // Strings and global names share strings_, and only the kind tells them apart. The text is
    // charged here and the handle again in push.
    void pushText(Value::Kind kind, std::string text) {
        charge(sizeof(std::string) + text.size());
        strings_.push_back(std::move(text));
        push({kind, static_cast<int64_t>(strings_.size() - 1)});
    }

    void pushContainer(Value::Kind kind, std::vector<Value> values) {
        charge(containerCost);
        containers_.push_back(std::move(values));
        push({kind, static_cast<int64_t>(containers_.size() - 1)});
    }

    void pushMemo(uint32_t index) {
        const auto found = memo_.find(index);
        if (found == memo_.end()) {
            fail("memo entry " + std::to_string(index) + " was never stored");
        }
        // Copies only the handle, but push still charges for it, so a long run of gets uses up the
        // budget.
        push(found->second);
    }

    // The new values must already be off the stack, so that the target is on top; it stays there.
    // A dict is kept as a flat list of key, value, key, value in the order of insertion, and a
    // repeated key is kept twice.
    void addItems(Value::Kind kind, std::vector<Value> values) {
        if (kind == Value::Kind::dict && values.size() % 2 != 0) {
            fail("SETITEMS with a key but no value");
        }
        const Value& target = top();
        if (target.kind != kind) {
            fail(kind == Value::Kind::dict ? "SETITEM on something other than a dict"
                                           : "APPEND on something other than a list");
        }
        auto& container = containers_[static_cast<std::size_t>(target.number)];
        container.insert(container.end(), values.begin(), values.end());
    }

    void pushGlobal() {
        std::string name = takeLine();
        name += ' ';
        name += takeLine();
        // The name is refused as soon as it is read, so every global on the stack is in the table
        // and the later calls to at() find it.
        if (allowedGlobals().count(name) == 0) {
            throw unsupported(fileName_, "the pickle asks for global " + name +
                                             ", which a state dict does not use; refused");
        }
        pushText(Value::Kind::global, std::move(name));
    }

    // ('storage', storage type, key, location, element count[, view metadata])
    void pushStorage(const Value& id) {
        const std::vector<Value>& fields = items(id, Value::Kind::tuple, "a storage id tuple");
        // The size is tested first because the other tests index into fields. The location and the
        // element count play no part in the choice of storage.
        if (fields.size() < 5 || fields.size() > 6 || fields[0].kind != Value::Kind::string ||
            text(fields[0]) != "storage" || fields[1].kind != Value::Kind::global ||
            allowedGlobals().at(text(fields[1])) != Callable::storageType ||
            fields[2].kind != Value::Kind::string ||
            (fields.size() == 6 && fields[5].kind != Value::Kind::none)) {
            fail("a persistent id that is not a plain tensor storage");
        }
        const Storage storage = storageOf(text(fields[1]));
        const std::string& key = text(fields[2]);
        // The size of dict_.storages is the index a new storage is about to get. A key seen before
        // keeps its first index, so tensors that share a storage refer to one entry.
        const auto [found, added] = storageIndex_.try_emplace(key, dict_.storages.size());
        const std::size_t index = found->second;
        if (added) {
            charge(sizeof(PickledStorage) + memoCost + 2 * key.size());
            dict_.storages.push_back({key, storage.dtype, storage.dtypeName});
        } else if (dict_.storages[index].dtype != storage.dtype) {
            fail("storage " + key + " is used with two element types");
        }
        push({Value::Kind::storage, static_cast<int64_t>(index)});
    }

    // REDUCE finds the arguments on top and the callable below them. Nothing is called: an
    // OrderedDict becomes an empty dict, to be filled by later opcodes, and a tensor becomes a
    // description.
    void callReduce() {
        const Value args = pop();
        const Value callable = pop();
        if (callable.kind != Value::Kind::global) {
            fail("REDUCE on something other than a global");
        }
        const std::vector<Value>& arguments = items(args, Value::Kind::tuple, "an argument tuple");
        switch (allowedGlobals().at(text(callable))) {
            case Callable::orderedDict:
                if (!arguments.empty()) {
                    fail("OrderedDict called with arguments");
                }
                pushContainer(Value::Kind::dict, {});
                return;
            case Callable::rebuildTensor:
                pushTensor(arguments);
                return;
            case Callable::storageType:
                break;
        }
        fail("a storage type cannot be called");
    }

    // _rebuild_tensor_v2(storage, offset, size, stride, requires_grad, hooks[, metadata])
    void pushTensor(const std::vector<Value>& arguments) {
        if (arguments.size() < 6 || arguments.size() > 7 ||
            arguments[0].kind != Value::Kind::storage ||
            arguments[1].kind != Value::Kind::integer) {
            fail("_rebuild_tensor_v2 called with unexpected arguments");
        }
        PickledTensor tensor{static_cast<std::size_t>(arguments[0].number), arguments[1].number,
                             integers(arguments[2], "a size tuple")};
        const std::vector<int64_t> stride = integers(arguments[3], "a stride tuple");
        if (tensor.offset < 0 || stride.size() != tensor.shape.size() ||
            elementCount(tensor.shape) < 0) {
            fail("a tensor with a negative offset or size, or a stride of another rank");
        }
        int64_t expected = 1;
        // Works from the last dimension outwards, where each stride must equal the product of the
        // sizes inside it. Shape (2, 3) needs strides (3, 1): 1 matches and expected becomes 3,
        // then 3 matches. The stride of a dimension of size 1 is never stepped along, so any value
        // passes.
        for (std::size_t i = tensor.shape.size(); i-- > 0;) {
            if (tensor.shape[i] != 1 && stride[i] != expected) {
                throw unsupported(fileName_, "a tensor is not contiguous");
            }
            expected *= tensor.shape[i];
        }
        charge(sizeof(PickledTensor) + 2 * sizeof(int64_t) * tensor.shape.size());
        tensors_.push_back(std::move(tensor));
        push({Value::Kind::tensor, static_cast<int64_t>(tensors_.size() - 1)});
    }

    // Copies the numbers out, so the result does not depend on containers_ staying where it is.
    std::vector<int64_t> integers(const Value& value, const char* what) const {
        std::vector<int64_t> numbers;
        for (const Value& item : items(value, Value::Kind::tuple, what)) {
            if (item.kind != Value::Kind::integer) {
                fail(std::string("expected ") + what + " of integers");
            }
            numbers.push_back(item.number);
        }
        return numbers;
    }

    std::span<const std::byte> bytes_;
    // Next byte to read, counted from the start of bytes_, which may hold several pickles.
    std::size_t at_;
    const std::string& fileName_;
    StateDict& dict_;
    bool stopped_ = false;
    std::vector<Value> stack_;
    // Stack heights at the open MARKs, innermost last.
    std::vector<std::size_t> marks_;
    std::size_t budget_;
    std::size_t spent_ = 0;
    std::unordered_map<uint32_t, Value> memo_;
    std::vector<std::string> strings_;
    std::vector<std::vector<Value>> containers_;
    std::vector<PickledTensor> tensors_;
    // Maps a storage's key to its index in dict_.storages.
    std::unordered_map<std::string, std::size_t> storageIndex_;
};

}  // namespace

PickleReader::PickleReader(std::span<const std::byte> bytes, std::string fileName,
                           std::size_t fileSize)
    : bytes_(bytes), fileName_(std::move(fileName)), fileSize_(std::max(fileSize, bytes.size())) {}

StateDict PickleReader::readStateDict() {
    StateDict dict;
    Machine machine(bytes_, at_, fileName_, fileSize_, dict);
    const Value root = machine.run();
    // The position moves once the pickle has run, before its content is checked. A pickle that
    // fails while running leaves it unchanged.
    at_ = machine.position();
    // entries refers to the machine's own container, so names and tensors are copied into dict
    // before the machine goes away.
    const std::vector<Value>& entries = machine.items(root, Value::Kind::dict, "a state dict");
    for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
        // Entries that are not a named tensor, such as a nested dict or a number, are left out.
        // Their storages, if any, were added to dict.storages during the run and remain there.
        if (entries[i].kind == Value::Kind::string && entries[i + 1].kind == Value::Kind::tensor) {
            dict.tensors.emplace_back(machine.text(entries[i]), machine.tensor(entries[i + 1]));
        }
    }
    return dict;
}

std::vector<std::string> PickleReader::readStrings() {
    // The machine needs somewhere to record storages; a list of keys normally has none, and
    // whatever is recorded is dropped.
    StateDict unused;
    Machine machine(bytes_, at_, fileName_, fileSize_, unused);
    const Value root = machine.run();
    at_ = machine.position();
    std::vector<std::string> strings;
    for (const Value& item : machine.items(root, Value::Kind::list, "a list of storage keys")) {
        if (item.kind != Value::Kind::string) {
            machine.fail("a storage key that is not a string");
        }
        strings.push_back(machine.text(item));
    }
    return strings;
}

int64_t PickleReader::readInteger() {
    StateDict unused;
    Machine machine(bytes_, at_, fileName_, fileSize_, unused);
    const Value root = machine.run();
    at_ = machine.position();
    // A boolean has a kind of its own and is refused here, although it also keeps its value in
    // number.
    if (root.kind != Value::Kind::integer) {
        machine.fail("expected an integer");
    }
    return root.number;
}

void PickleReader::skipPickle() {
    StateDict unused;
    Machine machine(bytes_, at_, fileName_, fileSize_, unused);
    // A pickle does not state its whole length, so its end is found only by running it. The limits
    // and refusals apply as in the other methods, but the root value may be of any kind.
    machine.run();
    at_ = machine.position();
}

}  // namespace mt
