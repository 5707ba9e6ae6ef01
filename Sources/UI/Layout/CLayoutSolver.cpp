#include "UI/Layout/CLayoutSolver.h"

#include "Core/Errors/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace qlx {
namespace {

constexpr double kEpsilon = 2.220446049250313e-16; // 2^-52
constexpr int kInitialStackDepth = 256;

// Values each op takes from the stack; the push codes take none, nor do unknown codes (skipped).
constexpr int8_t kOperandCount[] = {0, 2, 3, 1, 1, 2, 1, 2, 3, 2, 2, 2, 1, 0};
constexpr int32_t kOpCount = int32_t(sizeof kOperandCount);

// The stored words of a well-formed code. An op stands for itself (1 to 12). A push is negative:
// bit 30 set for a variable, its operand in the low 26 bits, and in bits 26 to 29 the op that
// follows it in the code, if any (0 for none): most ops take the value pushed right before them, so
// most codes run one word per push.
constexpr uint32_t kPushWord = 0x80000000u;
constexpr uint32_t kVarWord = 0x40000000u;
constexpr int kFusedOpShift = 26;
constexpr uint32_t kFusedOpMask = 0xFu << kFusedOpShift;
constexpr uint32_t kOperandMask = (1u << kFusedOpShift) - 1;

int32_t pushWord(int32_t operand, bool isVar) { return int32_t(kPushWord | (isVar ? kVarWord : 0) | uint32_t(operand)); }
bool isVarWord(int32_t word) { return (uint32_t(word) & (kPushWord | kVarWord)) == (kPushWord | kVarWord); }
uint32_t operandOf(int32_t word) { return uint32_t(word) & kOperandMask; }
int32_t fusedOpOf(int32_t word) { return int32_t((uint32_t(word) & kFusedOpMask) >> kFusedOpShift); }
int32_t withFusedOp(int32_t word, int32_t op) { return int32_t(uint32_t(word) | uint32_t(op) << kFusedOpShift); }

// Two values count as one when they differ by no more than 2^-52 of their magnitudes.
bool isSameValue(double a, double b) { return (std::fabs(a) + std::fabs(b)) * kEpsilon >= std::fabs(a - b); }

// The values opMaxN takes below its count value x when top is the index of x; -1 when that reads
// below the stack. A negative count is never built; it counts as 0.
int maxNCount(double x, int top)
{
    const double rounded = roundHalfAwayDouble(x);
    return rounded >= 1 && rounded <= top ? int(rounded) : rounded > top ? -1 : 0;
}

// Applies an op other than the pushes to a stack that holds what it reads; returns the new index of
// the top value. Unknown codes change nothing.
[[gnu::always_inline]] inline int applyOp(int32_t op, double* stack, int top)
{
    // Adds and subtractions are the most of the ops the builders append: tested first, they take no
    // jump through the table.
    if (op == opAdd) {
        stack[top - 1] = stack[top - 1] + stack[top];
        return top - 1;
    }
    if (op == opSub) {
        stack[top - 1] = stack[top - 1] - stack[top];
        return top - 1;
    }
    switch (op) {
    case opDiv: stack[top - 1] = stack[top - 1] / stack[top]; return top - 1;
    case opDivOrKeep: {
        const double a = stack[top - 2], b = stack[top - 1], c = stack[top];
        stack[top - 2] = 0.0001 * std::fabs(b) >= std::fabs(b) ? c : a / b;
        return top - 2;
    }
    case opHalf: stack[top] *= 0.5; return top;
    case opFloor: stack[top] = std::floor(stack[top]); return top;
    case opMax: stack[top - 1] = stack[top - 1] > stack[top] ? stack[top - 1] : stack[top]; return top - 1;
    case opMaxN: {
        const int count = maxNCount(stack[top], top);
        if (count == 0) {
            stack[top] = 0;
            return top;
        }
        double largest = -1e20;
        for (int value = top - count; value < top; ++value)
            if (stack[value] > largest)
                largest = stack[value];
        stack[top - count] = largest;
        return top - count;
    }
    case opMin: stack[top - 1] = stack[top - 1] < stack[top] ? stack[top - 1] : stack[top]; return top - 1;
    case opClamp: {
        const double x = stack[top - 2], lo = stack[top - 1], hi = stack[top];
        const double raised = x > lo ? x : lo;
        stack[top - 2] = raised < hi ? raised : hi;
        return top - 2;
    }
    case opMul: stack[top - 1] = stack[top - 1] * stack[top]; return top - 1;
    case opRound: stack[top] = roundHalfAwayDouble(stack[top]); return top;
    default: return top;
    }
}

} // namespace

static_assert(sizeof(CLayoutVariableLinks) == 64, "a variable's links fill one cache line");

CLayoutSolver::CLayoutSolver() { mStack.setCount(kInitialStackDepth); }

CLayoutSolver::~CLayoutSolver()
{
    for (int32_t id = 0; id < mFreshId; ++id)
        links(id)->~CLayoutVariableLinks();
    for (void* block : mPageBlocks)
        freeBlock(block);
    for (CAreaQueue* queue : mQueues)
        delete queue;
}

int32_t CLayoutSolver::addConstant(double x)
{
    // The pool only grows, so the entry found for a number stays the first match for it: the same
    // number again (the builders ask for the same counts and lengths over and over) needs no search.
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    SConstantMemo& memo = mConstantMemo[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kConstantMemoBits)];
    if (memo.index >= 0 && memo.bits == bits)
        return memo.index;
    int32_t found = -1;
    for (int index = 0; index < mConstants.count() && found < 0; ++index) {
        const double entry = mConstants[index];
        if ((std::fabs(entry) + std::fabs(x)) * 0.0001 >= std::fabs(entry - x))
            found = index;
    }
    if (found < 0) {
        mConstants.append(x);
        found = mConstants.count() - 1;
    }
    if (!std::isnan(x)) // a NaN matches no entry, not even itself: it is appended each time
        memo = {bits, found};
    return found;
}

void CLayoutSolver::addPage()
{
    void* block = poolAlloc(kPageBytes + kCacheLine);
    char* start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(block) + kCacheLine - 1) & ~(kCacheLine - 1));
    mPageBlocks.append(block);
    mPages.append(start);
    mFreshId = mVariableCapacity;
    mVariableCapacity = mPages.count() * kPageSlotCount;
}

int32_t CLayoutSolver::createVariable(CViewArea* owner, CLayoutVariable** outRecord)
{
    // Freed ids first, last freed first; then the new page's ids from the lowest upward, as if they
    // stood below the freed ones in one free list.
    int32_t id = mFreeHead;
    if (id >= 0) {
        mFreeHead = links(id)->ownerIndex;
        // A code linked to the free slot (not to a variable) is forgotten.
        links(id)->dependents.clear();
        links(id)->code.clear();
    } else {
        if (mFreshId == mVariableCapacity)
            addPage();
        id = mFreshId++;
        new (links(id)) CLayoutVariableLinks;
    }
    links(id)->ownerIndex = areaIndexOf(owner);
    CLayoutVariable* variable = valueRecord(id);
    variable->mValue = 0;
    if (outRecord)
        *outRecord = variable;
    return id;
}

void CLayoutSolver::deleteVariable(int32_t id)
{
    if (!isHandedOut(id))
        return;
    // Readers become constants; unlinking them from their other sources too leaves no stale links.
    // Each unlinking takes the reader out of this list.
    CLayoutReaderList& readers = links(id)->dependents;
    while (!readers.isEmpty()) {
        const int count = readers.count();
        makeConstant(readers.at(count - 1));
        if (readers.count() == count) // never linked through a code (cannot happen): drop it
            readers.removeAt(count - 1);
    }
    linkDependencies(id, true);
    // Dropping the buffers of a freed slot keeps deleted variables from holding pooled blocks.
    readers.release();
    links(id)->code.release();
    links(id)->ownerIndex = mFreeHead;
    valueRecord(id)->mValue = 0;
    mFreeHead = id;
}

template <class OnPush, class OnOp>
bool CLayoutSolver::compactForm(const CLayoutExpr& code, int32_t* words, int& wordCount, OnPush&& onPush, OnOp&& onOp)
{
    const int32_t* codes = code.codes();
    const int length = code.length();
    // Ids and pool indices that exist now exist for good; larger ones do not fit a word.
    constexpr uint32_t kOperandLimit = kOperandMask + 1;
    const uint32_t varLimit = std::min(uint32_t(mFreshId), kOperandLimit);
    const uint32_t constantLimit = std::min(uint32_t(mConstants.count()), kOperandLimit);
    int count = 0;
    int depth = 0;
    bool isPushLast = false;   // the last word is a push without an op
    int32_t lastConstant = -1; // the pool index of that push, -1 for a variable
    int index = 0;
    for (; index < length; ++index) {
        const int32_t op = codes[index];
        if (op == opPushConst || op == opPushVar) {
            if (index + 1 >= length)
                break;
            const uint32_t operand = uint32_t(codes[++index]);
            const bool isVar = op == opPushVar;
            if (operand >= (isVar ? varLimit : constantLimit))
                break;
            words[count++] = pushWord(int32_t(operand), isVar);
            ++depth;
            isPushLast = true;
            lastConstant = isVar ? -1 : int32_t(operand);
            onPush(operand, isVar);
            continue;
        }
        if (uint32_t(op) >= uint32_t(kOpCount) || depth < kOperandCount[op])
            break;
        if (op == opMaxN) {
            const int taken = isPushLast && lastConstant >= 0 ? maxNCount(mConstants.data()[lastConstant], depth - 1) : -1;
            if (taken < 0)
                break;
            depth -= taken;
        } else {
            depth += 1 - kOperandCount[op];
        }
        if (isPushLast)
            words[count - 1] = withFusedOp(words[count - 1], op);
        else
            words[count++] = op;
        isPushLast = false;
        onOp(op);
    }
    wordCount = count;
    return index == length && depth == 1;
}

void CLayoutSolver::keepAsGiven(const CLayoutExpr& code)
{
    int32_t* ints = mScratch.ensureCapacity(code.length());
    if (code.length())
        std::memcpy(ints, code.codes(), sizeof(int32_t) * code.length());
    mScratchCount = code.length();
}

bool CLayoutSolver::storedForm(const CLayoutExpr& code)
{
    if (compactForm(code, mScratch.ensureCapacity(code.length()), mScratchCount, [](uint32_t, bool) {}, [](int32_t) {}))
        return true;
    keepAsGiven(code);
    return false;
}

void CLayoutSolver::store(CLayoutCodeList& stored, bool isWellFormed)
{
    stored.assign(mScratch.data(), mScratchCount);
    stored.setFlag(isWellFormed);
    // Every word pushes at most one value: the stack holds what the unchecked runs need, with the
    // slot they spill nothing into.
    if (mScratchCount + 1 > mStack.count())
        mStack.setCount(mScratchCount + 1);
}

void CLayoutSolver::setFirstExpression(int32_t id, const CLayoutExpr& code)
{
    // The walk that finds the stored form links the sources and runs the code as it goes: for nearly
    // every code one walk in place of three. The words go straight into the record when it has room
    // for the ints as given.
    const int length = code.length();
    if (length + 1 > mStack.count())
        mStack.setCount(length + 1);
    double* stack = mStack.data();
    int top = -1;
    const auto linkAndPush = [this, id, stack, &top](uint32_t operand, bool isVar) {
        if (!isVar) {
            stack[++top] = mConstants.data()[operand];
            return;
        }
        // The page is looked up once for both records of the source.
        char* const page = pageOf(int32_t(operand));
        addReader(inPage<CLayoutVariableLinks>(page, int32_t(operand), kLinksOffset)->dependents, id);
        stack[++top] = inPage<CLayoutVariable>(page, int32_t(operand), kValuesOffset)->mValue;
    };
    const auto apply = [stack, &top](int32_t op) { top = applyOp(op, stack, top); };
    CLayoutCodeList& stored = links(id)->code;
    int32_t* room = stored.roomFor(length);
    // A longer code mostly fits the record once in words; the scratch has room for a whole record.
    int32_t* words = room ? room : mScratch.ensureCapacity(std::max(length, CLayoutCodeList::kInlineCount));
    int wordCount = 0;
    if (compactForm(code, words, wordCount, linkAndPush, apply)) {
        if (room) {
            stored.setCount(wordCount);
        } else if (!stored.assignInline(words, wordCount)) {
            mScratchCount = wordCount;
            store(stored, true);
        }
        stored.setFlag(true);
        assign(id, stack[0], 1);
        return;
    }
    // Not well formed: the links made so far go, and the code is set as given.
    linkWordSources(words, wordCount, id, true);
    keepAsGiven(code);
    store(stored, false);
    linkDependencies(id, false);
    evaluate(id, 0);
}

namespace {

// The code as it was given, from its stored form.
CLayoutExpr givenCode(const CLayoutCodeList& stored)
{
    CLayoutExpr code;
    for (int index = 0; index < stored.count(); ++index) {
        const int32_t word = stored.at(index);
        if (!stored.hasFlag() || word >= 0) {
            code.push(word);
            continue;
        }
        code.push(isVarWord(word) ? opPushVar : opPushConst).push(int32_t(operandOf(word)));
        if (const int32_t op = fusedOpOf(word))
            code.push(op);
    }
    return code;
}

} // namespace

bool CLayoutSolver::isStoredCode(const CLayoutCodeList& stored, bool isWellFormed, const CLayoutExpr& code) const
{
    if (stored.hasFlag() == isWellFormed)
        return stored.equals(mScratch.data(), mScratchCount);
    // A code that reads a variable before its id is handed out is kept as given; handed out, the
    // same code is well formed.
    return givenCode(stored) == code;
}

CLayoutExpr CLayoutSolver::getCode(int32_t id) const { return givenCode(links(id)->code); }

void CLayoutSolver::setExpression(int32_t id, const CLayoutExpr& code)
{
    CLayoutCodeList& current = links(id)->code;
    if (current.isEmpty()) {
        setFirstExpression(id, code);
        return;
    }
    const bool isWellFormed = storedForm(code);
    if (isStoredCode(current, isWellFormed, code))
        return;
    linkDependencies(id, true);
    store(current, isWellFormed);
    linkDependencies(id, false);
    evaluate(id, 0);
}

void CLayoutSolver::copyExpression(int32_t id, int32_t model, const CLayoutExpr& code)
{
    CLayoutCodeList& stored = links(id)->code;
    const CLayoutCodeList& modelCode = links(model)->code;
    // A code kept as given is checked as it is set; a variable with code may have this one already.
    if (!stored.isEmpty() || !modelCode.hasFlag()) {
        setExpression(id, code);
        return;
    }
    // The model's code ran when it was set, so the stack holds what this run needs.
    stored.assign(modelCode.data(), modelCode.count());
    stored.setFlag(true);
    const int32_t* words = std::as_const(stored).data();
    const int count = stored.count();
    linkWordSources(words, count, id, false);
    assign(id, runWellFormed(words, count), 1);
}

void CLayoutSolver::setValue(int32_t id, double x)
{
    makeConstant(id);
    assignValue(id, x, 0);
}

void CLayoutSolver::makeConstant(int32_t id)
{
    // The layout pass detaches every child's place before it is given code again: most have none.
    CLayoutCodeList& code = links(id)->code;
    if (code.isEmpty())
        return;
    linkDependencies(id, true);
    code.clear();
}

[[gnu::always_inline]] inline void CLayoutSolver::linkSource(int32_t source, int32_t id, bool remove)
{
    // A variable is linked to a source exactly while its code reads it. So an add needs no search of
    // the source's list (for the scale variable it holds every scaled length of the window): while the
    // code is linked nothing else links to its sources, and a source read twice already ends with id.
    // The one entry to remove is most often among the latest.
    CLayoutReaderList& readers = links(source)->dependents;
    if (!remove) {
        addReader(readers, id);
        return;
    }
    const int32_t* entries = std::as_const(readers).data();
    for (int position = readers.count() - 1; position >= 0; --position)
        if (entries[position] == id) {
            readers.removeAt(position);
            return;
        }
}

[[gnu::always_inline]] inline void CLayoutSolver::linkWordSources(const int32_t* words, int count, int32_t id, bool remove)
{
    for (int index = 0; index < count; ++index)
        if (isVarWord(words[index]))
            linkSource(int32_t(operandOf(words[index])), id, remove);
}

[[gnu::always_inline]] inline void CLayoutSolver::addReader(CLayoutReaderList& readers, int32_t id)
{
    if (readers.isEmpty() || readers.at(readers.count() - 1) != id)
        readers.append(id);
}

void CLayoutSolver::linkDependencies(int32_t id, bool remove)
{
    const CLayoutCodeList& code = links(id)->code;
    const int32_t* codes = code.data();
    const int length = code.count();
    if (code.hasFlag()) {
        linkWordSources(codes, length, id, remove);
        return;
    }
    // Ids not handed out have no links yet; whatever read them is forgotten when they are.
    for (int index = 0; index + 1 < length; ++index) {
        const int32_t op = codes[index];
        if (op != opPushConst && op != opPushVar)
            continue;
        const int32_t source = codes[++index];
        if (op == opPushVar && isHandedOut(source))
            linkSource(source, id, remove);
    }
}

bool CLayoutSolver::run(const int32_t* codes, int length, double& result)
{
    // Every op pushes at most one value, so the code's length bounds the depth it needs.
    if (length > mStack.count())
        mStack.setCount(length);
    double* stack = mStack.data();
    int top = -1; // index of the top value
    for (int index = 0; index < length; ++index) {
        const int32_t op = codes[index];
        if (op == opPushConst || op == opPushVar) {
            if (++index >= length)
                return false;
            const int32_t operand = codes[index];
            if (op == opPushConst) {
                if (operand < 0 || operand >= mConstants.count())
                    return false;
                stack[++top] = mConstants[operand];
            } else {
                if (!isValidId(operand))
                    return false;
                // A slot not handed out yet holds 0, as every free one does.
                stack[++top] = isHandedOut(operand) ? valueRecord(operand)->mValue : 0;
            }
            continue;
        }
        if (uint32_t(op) >= uint32_t(kOpCount))
            continue; // unknown codes are skipped
        // A code that reads below the stack is broken: it assigns nothing.
        if (top + 1 < kOperandCount[op])
            return false;
        if (op == opMaxN && maxNCount(stack[top], top) < 0)
            return false;
        top = applyOp(op, stack, top);
    }
    if (top != 0)
        return false;
    result = stack[0];
    return true;
}

[[gnu::always_inline]] inline double CLayoutSolver::runWellFormed(const int32_t* words, int count)
{
    // The top value is held in a register; the values under it lie in the stack from stack[0] on.
    // The first push spills the empty register to the slot below stack[0].
    double* stack = mStack.data() + 1;
    // Held in locals: the compiler cannot tell that the stores to the stack leave them alone.
    const double* constants = mConstants.data();
    char* const* pages = mPages.data();
    int top = -1; // where the top value goes when it is spilled
    double topValue = 0;
    for (const int32_t* word = words; word < words + count; ++word) {
        const int32_t w = *word;
        if (w >= 0) {
            // Positions end in a round after an op: it takes the value in the register.
            if (w == opRound) {
                topValue = roundHalfAwayDouble(topValue);
                continue;
            }
            stack[top] = topValue;
            top = applyOp(w, stack, top);
            topValue = stack[top];
            continue;
        }
        const uint32_t operand = operandOf(w);
        const double value = isVarWord(w) ? reinterpret_cast<const CLayoutVariable*>(pages[operand >> kPageShift] + kValuesOffset)
                                                [operand & (kPageSlotCount - 1)].mValue
                                          : constants[operand];
        // The two ops the builders append most take the pushed value in place, with applyOp's
        // arithmetic; tested in turn, they cost no jump through a table.
        const int32_t op = fusedOpOf(w);
        if (op == 0) {
            stack[top++] = topValue;
            topValue = value;
        } else if (op == opAdd) {
            topValue = topValue + value;
        } else if (op == opSub) {
            topValue = topValue - value;
        } else {
            stack[top] = topValue;
            stack[++top] = value;
            top = applyOp(op, stack, top);
            topValue = stack[top];
        }
    }
    return topValue;
}

[[gnu::always_inline]] inline bool CLayoutSolver::runCode(int32_t id, double& result)
{
    const CLayoutCodeList& code = links(id)->code;
    if (code.isEmpty())
        return false;
    if (code.hasFlag()) {
        result = runWellFormed(code.data(), code.count());
        return true;
    }
    return run(code.data(), code.count(), result);
}

void CLayoutSolver::evaluate(int32_t id, int32_t level)
{
    double result;
    if (runCode(id, result))
        assign(id, result, level + 1);
}

void CLayoutSolver::assignValue(int32_t id, double x, int32_t level) { assign(id, x, level); }

[[gnu::always_inline]] inline void CLayoutSolver::assign(int32_t id, double x, int32_t level)
{
    CLayoutVariable* variable = valueRecord(id);
    if (isSameValue(x, variable->mValue))
        return;
    if (level > kMaxLevel) {
        logCutPropagation(level);
        return;
    }
    variable->mValue = x;
    // Most variables have no readers: their assignment stays inline, without a frame of its own.
    const CLayoutVariableLinks& record = *links(id);
    if (!record.dependents.isEmpty())
        evaluateReaders(record.dependents, level);
    if (record.ownerIndex >= 0)
        queueAreaAt(queueChanged, record.ownerIndex);
}

void CLayoutSolver::evaluateReaders(const CLayoutReaderList& readers, int32_t level)
{
    // Evaluating a reader never changes this list: links change only with setExpression.
    const int32_t* ids = readers.data();
    const int count = readers.count();
    // The readers' records lie anywhere in the pages: ask for all of them before the first one's
    // propagation runs.
    for (int index = 0; index < count; ++index)
        __builtin_prefetch(links(ids[index]));
    for (int index = 0; index < count; ++index) {
        double result;
        if (runCode(ids[index], result))
            assign(ids[index], result, level + 1);
    }
}

void CLayoutSolver::logCutPropagation(int32_t level)
{
    char line[64];
    std::snprintf(line, sizeof line, "Too many recursions (level %i)", int(level));
    writeDebugLog(line, true);
}

} // namespace qlx
