// The expression network: op codes, the tolerance of values and constants, propagation and its depth
// limit, variable ids, and the area queues.
#include "LayoutTestSupport.h"

#include "UI/Layout/CLayoutSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace layouttest {
namespace {

// Code words in a table: numbers become pool constants, ops stand for themselves.
struct Word {
    bool isOp;
    double number;
    Word(double value) : isOp(false), number(value) {}
    Word(ELayoutOp op) : isOp(true), number(op) {}
};

CLayoutExpr codeOf(CLayoutSolver& solver, std::initializer_list<Word> words)
{
    CLayoutExpr code;
    for (const Word& word : words) {
        if (word.isOp)
            code.op(ELayoutOp(int32_t(word.number)));
        else
            code.pushConst(solver.addConstant(word.number));
    }
    return code;
}

TEST(LayoutSolverOps, EvaluateTheTableOfCodes)
{
    const struct {
        const char* name;
        std::initializer_list<Word> words;
        double expected;
    } cases[] = {
        {"div", {7.0, 2.0, opDiv}, 3.5},
        {"divOrKeep divides", {6.0, 3.0, 9.0, opDivOrKeep}, 2},
        {"divOrKeep keeps on zero", {6.0, 0.0, 9.0, opDivOrKeep}, 9},
        {"divOrKeep tiny divisor", {6.0, 1e-300, 9.0, opDivOrKeep}, 6e300},
        {"half", {5.0, opHalf}, 2.5},
        {"floor", {-2.5, opFloor}, -3},
        {"max", {3.0, 8.0, opMax}, 8},
        {"maxN count 0", {0.0, opMaxN}, 0},
        {"maxN of three", {-5.0, -7.0, -2e20, 3.0, opMaxN}, -5},
        {"maxN floor", {-2e20, -3e20, 2.0, opMaxN}, -1e20},
        {"min", {3.0, 8.0, opMin}, 3},
        {"clamp inside", {7.0, 5.0, 10.0, opClamp}, 7},
        {"clamp hi wins over lo", {0.0, 10.0, 5.0, opClamp}, 5},
        {"clamp hi wins, large x", {20.0, 10.0, 5.0, opClamp}, 5},
        {"sub", {7.0, 2.0, opSub}, 5},
        {"mul", {7.0, 2.0, opMul}, 14},
        {"add", {7.0, 2.0, opAdd}, 9},
        {"round 2.5", {2.5, opRound}, 3},
        {"round -2.5", {-2.5, opRound}, -3},
        {"round 0.49999", {0.49999, opRound}, 0},
        {"unknown codes skipped", {4.0, ELayoutOp(99), ELayoutOp(-3), 2.0, opAdd}, 6},
    };
    for (const auto& c : cases) {
        CLayoutSolver solver;
        const int32_t id = solver.createVariable(nullptr, nullptr);
        solver.setExpression(id, codeOf(solver, c.words));
        EXPECT_EQ(solver.getValue(id), c.expected) << c.name;
    }
}

TEST(LayoutSolverOps, CodesThatLeaveNotOneValueAssignNothing)
{
    const struct {
        const char* name;
        std::initializer_list<Word> words;
    } cases[] = {
        {"two values left", {1.0, 2.0}},
        {"nothing left", {}},
        {"reads below the stack", {opAdd}},
        {"maxN counts past the stack", {1.0, 5.0, opMaxN}},
    };
    for (const auto& c : cases) {
        CLayoutSolver solver;
        const int32_t id = solver.createVariable(nullptr, nullptr);
        solver.setValue(id, 42);
        solver.setExpression(id, codeOf(solver, c.words));
        EXPECT_EQ(solver.getValue(id), 42) << c.name;
    }
}

// A broken code that reads a variable runs again whenever that variable changes: it must go on
// assigning nothing, and never read past the stack or the pages.
TEST(LayoutSolverOps, BrokenCodesStayBrokenWhenTheirSourcesChange)
{
    const struct {
        const char* name;
        int32_t ints[5];
        int length;
    } cases[] = {
        {"two values left", {opPushVar, 0, opPushVar, 0}, 4},
        {"reads below the stack", {opPushVar, 0, opAdd}, 3},
        {"an id past the pages", {opPushVar, 0, opPushVar, 1 << 20, opAdd}, 5},
        {"a push without its operand", {opPushVar, 0, opPushVar}, 3},
    };
    for (const auto& c : cases) {
        CLayoutSolver solver;
        const int32_t source = solver.createVariable(nullptr, nullptr);
        const int32_t reader = solver.createVariable(nullptr, nullptr);
        solver.setValue(reader, 42);
        CLayoutExpr code;
        for (int index = 0; index < c.length; ++index)
            code.push(c.ints[index]);
        solver.setExpression(reader, code);
        for (double x : {5.0, 6.0}) {
            solver.setValue(source, x);
            EXPECT_EQ(solver.getValue(reader), 42) << c.name << ", source " << x;
        }
    }
}

TEST(LayoutSolverOps, StackGrowsForCodesOfManyValues)
{
    CLayoutSolver solver;
    const int32_t id = solver.createVariable(nullptr, nullptr);
    CLayoutExpr code;
    for (int index = 0; index < 300; ++index)
        code.pushConst(solver.addConstant(index == 217 ? 5000.0 : double(index)));
    code.pushConst(solver.addConstant(300)).op(opMaxN);
    solver.setExpression(id, code);
    EXPECT_EQ(solver.getValue(id), 5000);
}

// A code that ran well once is checked again on every run when its opMaxN count is a variable: the
// count may come to read the wrong number of values or below the stack.
TEST(LayoutSolverOps, AMaxNCountFromAVariableIsCheckedOnEveryRun)
{
    CLayoutSolver solver;
    const int32_t count = solver.createVariable(nullptr, nullptr);
    const int32_t id = solver.createVariable(nullptr, nullptr);
    solver.setValue(count, 2);
    CLayoutExpr code;
    code.pushConst(solver.addConstant(5)).pushConst(solver.addConstant(9)).pushVar(count).op(opMaxN);
    solver.setExpression(id, code);
    ASSERT_EQ(solver.getValue(id), 9);
    const struct {
        double count;
        double expected;
    } cases[] = {{1, 9}, {3, 9}, {-1, 9}, {0, 9}, {2, 9}};
    for (const auto& c : cases) {
        solver.setValue(count, c.count);
        EXPECT_EQ(solver.getValue(id), c.expected) << "count " << c.count;
    }
    // The same code with the count as a constant runs unchecked and gives the same values.
    const int32_t fixed = solver.createVariable(nullptr, nullptr);
    CLayoutExpr fixedCode;
    fixedCode.pushConst(solver.addConstant(5)).pushVar(count).op(opAdd).pushConst(solver.addConstant(9));
    fixedCode.pushConst(solver.addConstant(2)).op(opMaxN);
    solver.setExpression(fixed, fixedCode);
    for (double x : {2.0, 10.0, -20.0}) {
        solver.setValue(count, x);
        EXPECT_EQ(solver.getValue(fixed), std::max(5 + x, 9.0)) << "count " << x;
    }
}

TEST(LayoutSolverValues, ConstantsShareEntriesWithinTheTolerance)
{
    CLayoutSolver solver;
    const int32_t hundred = solver.addConstant(100);
    EXPECT_EQ(solver.addConstant(100.005), hundred);
    EXPECT_EQ(solver.getConstant(hundred), 100);
    const int32_t zero = solver.addConstant(0);
    EXPECT_NE(solver.addConstant(0.00001), zero);
}

TEST(LayoutSolverValues, AChainOf202VariablesIsCutAfterLevel200)
{
    CLayoutSolver solver;
    const int32_t one = solver.addConstant(1);
    for (int32_t id = 0; id < 202; ++id) {
        ASSERT_EQ(solver.createVariable(nullptr, nullptr), id);
        if (id > 0) {
            CLayoutExpr code;
            code.pushVar(id - 1).pushConst(one).op(opAdd);
            solver.setExpression(id, code);
        }
    }
    testsupport::DebugLogRecorder log;
    solver.setValue(0, 5);
    for (int32_t id = 1; id <= 200; ++id)
        ASSERT_EQ(solver.getValue(id), 5 + id) << id;
    EXPECT_EQ(solver.getValue(201), 201); // its value from before, the chain from 0
    EXPECT_EQ(log.take(), std::vector<std::string>{"Too many recursions (level 201)"});
}

TEST(LayoutSolverValues, DeletedSourcesLeaveTheirReadersConstant)
{
    CLayoutSolver solver;
    const int32_t source = solver.createVariable(nullptr, nullptr);
    const int32_t other = solver.createVariable(nullptr, nullptr);
    const int32_t reader = solver.createVariable(nullptr, nullptr);
    solver.setValue(source, 3);
    CLayoutExpr code;
    code.pushVar(source).pushVar(other).op(opAdd);
    solver.setExpression(reader, code);
    solver.setValue(other, 4);
    ASSERT_EQ(solver.getValue(reader), 7);

    solver.deleteVariable(source);
    EXPECT_TRUE(solver.getCode(reader).isEmpty());
    solver.setValue(other, 10);
    EXPECT_EQ(solver.getValue(reader), 7);
    EXPECT_EQ(solver.getDependents(other).count(), 0);
}

TEST(LayoutSolverValues, ASourceReadTwiceIsLinkedOnce)
{
    CLayoutSolver solver;
    const int32_t source = solver.createVariable(nullptr, nullptr);
    const int32_t other = solver.createVariable(nullptr, nullptr);
    const int32_t reader = solver.createVariable(nullptr, nullptr);
    CLayoutExpr twice;
    twice.pushVar(source).pushVar(other).op(opAdd).pushVar(source).op(opAdd);
    solver.setExpression(reader, twice);
    EXPECT_EQ(solver.getDependents(source).count(), 1);
    solver.setValue(source, 2);
    EXPECT_EQ(solver.getValue(reader), 4);

    CLayoutExpr once;
    once.pushVar(other);
    solver.setExpression(reader, once);
    EXPECT_EQ(solver.getDependents(source).count(), 0);
    EXPECT_EQ(solver.getDependents(other).count(), 1);
    solver.setValue(reader, 9); // a constant again: unlinked from its sources
    EXPECT_EQ(solver.getDependents(other).count(), 0);
}

// A code is stored in the record or in a buffer depending on its length as given and in words; a
// record that once held a long code keeps its buffer. Each form gives the code back, its value, and
// follows its sources.
TEST(LayoutSolverValues, CodesOfEveryLengthFollowTheirSourcesInEveryRecord)
{
    // source + 1 + 2 + ... + termCount: 2 + 3 x termCount ints, 1 + termCount words.
    const auto sumCode = [](CLayoutSolver& solver, int32_t source, int termCount) {
        CLayoutExpr code;
        code.pushVar(source);
        for (int term = 1; term <= termCount; ++term)
            code.pushConst(solver.addConstant(term)).op(opAdd);
        return code;
    };
    const struct {
        const char* name;
        int termCount;
    } cases[] = {{"fits as given", 2}, {"fits in words only", 9}, {"needs a buffer", 12}};
    for (const bool hadLongCode : {false, true}) {
        for (const auto& c : cases) {
            CLayoutSolver solver;
            const int32_t source = solver.createVariable(nullptr, nullptr);
            const int32_t reader = solver.createVariable(nullptr, nullptr);
            if (hadLongCode) {
                // 13 words: a buffer with room for 17 ints, fewer than the longer codes' ints.
                solver.setExpression(reader, sumCode(solver, source, 12));
                solver.setValue(reader, 0);
            }
            const CLayoutExpr code = sumCode(solver, source, c.termCount);
            solver.setValue(source, 100);
            solver.setExpression(reader, code);
            const double terms = c.termCount * (c.termCount + 1) / 2.0;
            EXPECT_EQ(solver.getValue(reader), 100 + terms) << c.name << (hadLongCode ? ", reused record" : "");
            EXPECT_TRUE(solver.getCode(reader) == code) << c.name << (hadLongCode ? ", reused record" : "");
            solver.setValue(source, 7);
            EXPECT_EQ(solver.getValue(reader), 7 + terms) << c.name << (hadLongCode ? ", reused record" : "");
        }
    }
}

// A code copied from a model behaves as the same code set anew: its value, the code given back, one
// link to each source, and following the sources; whatever form the model keeps it in and whether
// the variable had code before.
TEST(LayoutSolverValues, ACopiedCodeIsTheCodeSetAnew)
{
    const struct {
        const char* name;
        int termCount;     // source + 1 + ... + termCount, or a code that leaves two values for -1
        bool hadCode;      // the variable had another code before
    } cases[] = {{"in the record", 2, false}, {"in a buffer", 12, false}, {"two values left", -1, false},
                 {"over another code", 2, true}, {"long over another code", 12, true}};
    for (const auto& c : cases) {
        CLayoutSolver solver;
        const int32_t source = solver.createVariable(nullptr, nullptr);
        const int32_t model = solver.createVariable(nullptr, nullptr);
        const int32_t copy = solver.createVariable(nullptr, nullptr);
        CLayoutExpr code;
        code.pushVar(source);
        for (int term = 1; term <= c.termCount; ++term)
            code.pushConst(solver.addConstant(term)).op(opAdd);
        if (c.termCount < 0)
            code.pushVar(source);
        if (c.hadCode) {
            CLayoutExpr other;
            other.pushVar(model).pushConst(solver.addConstant(3)).op(opMul);
            solver.setExpression(copy, other);
        }
        solver.setValue(source, 100);
        solver.setExpression(model, code);
        solver.copyExpression(copy, model, code);
        EXPECT_TRUE(solver.getCode(copy) == code) << c.name;
        EXPECT_EQ(solver.getDependents(source).count(), 2) << c.name;
        EXPECT_EQ(solver.getDependents(model).count(), 0) << c.name;
        for (double x : {100.0, 7.0}) {
            solver.setValue(source, x);
            EXPECT_EQ(solver.getValue(copy), solver.getValue(model)) << c.name << ", source " << x;
            EXPECT_EQ(solver.getValue(copy), c.termCount < 0 ? 0 : x + c.termCount * (c.termCount + 1) / 2.0)
                << c.name << ", source " << x;
        }
    }
}

TEST(LayoutSolverValues, IdsComeFromNewPagesThenLastFreedFirst)
{
    CLayoutSolver solver;
    for (int32_t id = 0; id < CLayoutSolver::kPageSlotCount; ++id)
        ASSERT_EQ(solver.createVariable(nullptr, nullptr), id);
    EXPECT_EQ(solver.getVariableCapacity(), 2048);
    CLayoutVariable* record = nullptr;
    EXPECT_EQ(solver.createVariable(nullptr, &record), 2048);
    EXPECT_EQ(solver.getVariableCapacity(), 4096);
    EXPECT_EQ(record, &solver.getVariable(2048));
    solver.deleteVariable(7);
    solver.deleteVariable(9);
    EXPECT_EQ(solver.createVariable(nullptr, nullptr), 9);
    EXPECT_EQ(solver.createVariable(nullptr, nullptr), 7);
    EXPECT_EQ(solver.createVariable(nullptr, nullptr), 2049);
}

// The owner of each changed variable is queued; unchanged values and repeated codes cost nothing.
class LayoutSolverQueues : public LayoutFixture {
protected:
    void SetUp() override
    {
        root = makeRoot();
        solver = root->area->getSolver();
        delete solver->takeQueue(queueChanged);
        delete solver->takeQueue(queueRelayout);
    }
    bool isOwnerQueued() const { return solver->hasQueued(queueChanged); }

    TestView* root = nullptr;
    CLayoutSolver* solver = nullptr;
};

TEST_F(LayoutSolverQueues, AValueWithinTheToleranceChangesNothing)
{
    const int32_t source = solver->createVariable(root->area, nullptr);
    const int32_t reader = solver->createVariable(root->area, nullptr);
    solver->setValue(source, 1);
    CLayoutExpr code;
    code.pushVar(source);
    solver->setExpression(reader, code);
    solver->assignValue(reader, 42, 0); // a stale value shows whether the reader is evaluated
    delete solver->takeQueue(queueChanged);

    solver->setValue(source, 1 + 1e-16);
    EXPECT_EQ(solver->getValue(source), 1);
    EXPECT_EQ(solver->getValue(reader), 42);
    solver->setExpression(reader, code);
    EXPECT_EQ(solver->getValue(reader), 42);
    EXPECT_FALSE(isOwnerQueued());

    solver->setValue(source, 2);
    EXPECT_EQ(solver->getValue(reader), 2);
    EXPECT_TRUE(isOwnerQueued());
}

TEST_F(LayoutSolverQueues, AnAreaEntersAQueueOnce)
{
    TestView* child = add(root, placementInline);
    delete solver->takeQueue(queueChanged);
    solver->queueChangedArea(child->area);
    solver->queueChangedArea(root->area);
    solver->queueChangedArea(child->area);
    const CAreaQueue* queue = solver->getQueue(queueChanged);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->count(), 2);
    EXPECT_EQ(queue->at(0), child->area);
    EXPECT_EQ(queue->at(1), root->area);
    EXPECT_EQ(solver->queueRedrawArea(root->area), 0);
    EXPECT_EQ(solver->queueRedrawArea(child->area), 1);
    EXPECT_EQ(solver->queueRedrawArea(root->area), 0);

    // A taken queue lets the areas in again at once.
    CAreaQueue* batch = solver->takeQueue(queueChanged);
    solver->queueChangedArea(child->area);
    EXPECT_EQ(solver->getQueue(queueChanged)->count(), 1);
    delete batch;
}

} // namespace
} // namespace layouttest
