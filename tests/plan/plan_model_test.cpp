/*
 * Checks who owns the text behind a plan and how the assembler links nodes. A plan holds its
 * source text in a shared buffer, and names, lines and details are read as views into it, so
 * copying a plan or a node must keep that buffer alive without duplicating it. The tests therefore
 * compare addresses as well as contents, and read nodes after their plans are gone. The assembler
 * tests build small plans by hand, where the order of calls decides which node a detail line
 * belongs to and which node is the root.
 */
#include "plan/plan_assembler.h"
#include "plan/plan_model.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vendrel;

TEST(PlanModel, FreshPlanIsNoPlan) {
    ParsedPlan plan;
    EXPECT_EQ(plan.rootIndex, -1);
    EXPECT_TRUE(plan.nodes.empty());
    EXPECT_FALSE(plan.HasRoot());
    PlanNode node;
    EXPECT_EQ(node.index, -1);
    EXPECT_EQ(node.parentIndex, -1);
    EXPECT_EQ(node.cardRect, (CardRect{0, 0, 0, 0}));
}

TEST(PlanModel, CopiesAreDeepAndMovesKeepContent) {
    ParsedPlan plan;
    std::u16string error;
    ASSERT_TRUE(ParsePlanText(SamplePlanText, plan, error));
    ParsedPlan copy = plan;
    // Figures and rectangles belong to each copy: changing them here must leave the first plan's
    // node 3 as it was, even though both read the same texts.
    copy.nodes[3].cardRect = {1, 2, 3, 4};
    copy.nodes[3].selfTimeMs = 99.0;
    EXPECT_EQ(plan.nodes[3].cardRect, (CardRect{0, 0, 0, 0}));
    EXPECT_NE(plan.nodes[3].selfTimeMs, 99.0);
    EXPECT_EQ(plan.nodes[3].detailLines().size(), 2u);
    EXPECT_EQ(copy.nodes[3].detailLines(), plan.nodes[3].detailLines());
    // From here on only the moved-to plan is read; it must carry the changed rectangle along with
    // the texts.
    ParsedPlan moved = std::move(copy);
    EXPECT_EQ(moved.nodes[3].cardRect, (CardRect{1, 2, 3, 4}));
    EXPECT_EQ(moved.planningTime, plan.planningTime);
    EXPECT_EQ(moved.nodes[7].detailText(), plan.nodes[7].detailText());
}

// A copy shares the one text: its views point into the same buffer, never a second one.
TEST(PlanModel, CopiesShareTheText) {
    auto text = std::make_shared<const std::u16string>(SamplePlanText);
    ParsedPlan plan;
    std::u16string error;
    ASSERT_TRUE(ParsePlanText(text, plan, error));
    EXPECT_EQ(plan.sharedSourceText(), text);
    // Compares addresses, because a second buffer with equal contents would pass a comparison of
    // the texts.
    EXPECT_EQ(plan.sourceText().data(), text->data());
    ParsedPlan copy;
    copy = plan;
    EXPECT_EQ(copy.sourceText().data(), text->data());
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        EXPECT_EQ(copy.nodes[i].name().data(), plan.nodes[i].name().data()) << i;
        // The whole line, from its first unit to its end, must lie inside the one shared buffer.
        EXPECT_GE(copy.nodes[i].lineText().data(), text->data()) << i;
        EXPECT_LE(copy.nodes[i].lineText().data() + copy.nodes[i].lineText().size(),
                  text->data() + text->size())
            << i;
    }
}

// A node copied out of a plan keeps its texts after the plan is gone.
TEST(PlanModel, NodeOutlivesItsPlan) {
    PlanNode node;
    {
        ParsedPlan plan;
        std::u16string error;
        // The parser gets a temporary string, which is gone after this statement. Once the block
        // ends, the copied node is all that can still hold the text it reads.
        ASSERT_TRUE(ParsePlanText(std::u16string(SamplePlanText), plan, error));
        node = plan.nodes[1];
    }
    EXPECT_EQ(node.name(), u"Sort");
    EXPECT_EQ(node.cardText(), u"Sort Key: (count(*)) DESC, b.book_id");
    EXPECT_EQ(node.detailLines().size(), 2u);
}

// A plan that holds no text copies, moves and answers like an empty one.
TEST(PlanModel, PlanWithoutText) {
    ParsedPlan empty;
    ParsedPlan copy = empty;
    ParsedPlan assigned;
    assigned = copy;
    ParsedPlan moved = std::move(copy);
    // Covers a plain, a copy-assigned and a moved-to plan; each must answer without a buffer
    // behind it.
    for (const ParsedPlan *p : {&empty, &assigned, &moved}) {
        EXPECT_TRUE(p->sourceText().empty());
        EXPECT_EQ(p->sharedSourceText(), nullptr);
        EXPECT_FALSE(p->HasRoot());
    }
    const PlanNode node;
    EXPECT_TRUE(node.name().empty());
    EXPECT_TRUE(node.lineText().empty());
    EXPECT_TRUE(node.detailLines().empty());
    EXPECT_TRUE(node.bufferLines().empty());
    EXPECT_TRUE(node.childIndices().empty());
    EXPECT_EQ(node.cardText(), u"Rows and timing are shown in the card footer.");
}

// After a big plan, parsing a small one into the same plan keeps no big buffers.
TEST(PlanModel, SmallPlanAfterBigKeepsNoSpareCapacity) {
    // No node line is indented, so this gives 2000 top-level nodes with one detail line each.
    std::u16string big;
    for (int i = 0; i < 2000; ++i)
        big += u"Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)\n  Filter: (a > 1)\n";
    ParsedPlan plan;
    std::u16string error;
    ASSERT_TRUE(ParsePlanText(big, plan, error));
    ASSERT_EQ(plan.nodes.size(), 2000u);
    ASSERT_TRUE(ParsePlanText(SamplePlanText, plan, error));
    // The sample has ten nodes. A node vector that was merely cleared and refilled would still
    // have room for 2000.
    EXPECT_EQ(plan.nodes.capacity(), plan.nodes.size());
    EXPECT_EQ(plan.sourceText().size(), SamplePlanText.size());
    ParsedPlan copy = plan;
    EXPECT_EQ(copy.nodes.capacity(), copy.nodes.size());

    // Copy-assigning the small plan over a big one gives the big buffer back.
    ParsedPlan canvasCopy;
    ASSERT_TRUE(ParsePlanText(big, canvasCopy, error));
    // A plain vector assignment keeps a buffer that is already large enough, so the capacity would
    // stay at 2000 or more. The plan's assignment has to end up with a buffer of the small size.
    canvasCopy = plan;
    EXPECT_EQ(canvasCopy.nodes.capacity(), plan.nodes.size());
    EXPECT_EQ(canvasCopy.nodes[1].name(), u"Sort");
}

// Plans made by the assembler: children linked from the parents, the last top-level
// node the root, detail lines classed.
TEST(PlanAssembler, LinksChildrenAndClassesLines) {
    PlanAssembler assembler;
    assembler.AddNode(u"A");
    // AddNode returns the new node, so a figure can be set on the spot. The detail lines that
    // follow go to B, the latest node, until C is added.
    assembler.AddNode(u"B", 0).loops = 3;
    assembler.AddDetailLine(u"buffers: shared read=1");
    assembler.AddDetailLine(u"Output: x");
    assembler.AddDetailLine(u"Filter: y");
    assembler.AddNode(u"C", 0);
    assembler.AddNode(u"D");
    const ParsedPlan plan = assembler.Finish();
    ASSERT_EQ(plan.nodes.size(), 4u);
    EXPECT_EQ(plan.rootIndex, 3);
    EXPECT_EQ(std::vector<NodeIndex>(plan.nodes[0].childIndices().begin(),
                                     plan.nodes[0].childIndices().end()),
              (std::vector<NodeIndex>{1, 2}));
    EXPECT_EQ(plan.nodes[1].loops, 3);
    EXPECT_EQ(plan.nodes[1].name(), u"B");
    EXPECT_EQ(plan.nodes[1].lineText(), u"B");
    EXPECT_EQ(plan.nodes[1].bufferLines(), std::vector<std::u16string>{u"buffers: shared read=1"});
    EXPECT_EQ(plan.nodes[1].outputLines(), std::vector<std::u16string>{u"Output: x"});
    EXPECT_EQ(plan.nodes[1].otherLines(), std::vector<std::u16string>{u"Filter: y"});
    // Filter outranks Output on the card although it was added later.
    EXPECT_EQ(plan.nodes[1].cardText(), u"Filter: y");
    EXPECT_TRUE(plan.nodes[2].detailLines().empty());
    EXPECT_EQ(plan.nodes[3].index, 3);
}

// Children given in any order of parents, and detail lines on the first, last and a
// middle node with none between: every node reads exactly its own.
TEST(PlanAssembler, ChildListsAndDetailLinesOfInterleavedNodes) {
    // The children of one parent do not arrive together: B gets C and F, with D (under A) and E
    // (under C) in between. Its list must still come out as 2 and 5, in the order added.
    PlanAssembler assembler;
    const struct {
        const char16_t *name;
        NodeIndex parent;
        std::vector<std::u16string_view> details;
    } nodes[] = {
        {u"A", -1, {u"a1", u"a2"}},
        {u"B", 0, {}},
        {u"C", 1, {u"c1"}},
        {u"D", 0, {}},
        {u"E", 2, {}},
        {u"F", 1, {u"f1", u"f2", u"f3"}},
        {u"G", -1, {}},
        {u"H", 6, {u"h1"}},
    };
    for (const auto &n : nodes) {
        assembler.AddNode(n.name, n.parent);
        for (std::u16string_view line : n.details)
            assembler.AddDetailLine(line);
    }
    const ParsedPlan plan = assembler.Finish();
    const std::vector<std::vector<NodeIndex>> children = {{1, 3}, {2, 5}, {4}, {}, {}, {}, {7}, {}};
    ASSERT_EQ(plan.nodes.size(), std::size(nodes));
    // G is the last node without a parent; H comes later but hangs below G.
    EXPECT_EQ(plan.rootIndex, 6);
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        EXPECT_EQ(plan.nodes[i].name(), nodes[i].name) << i;
        EXPECT_EQ(plan.nodes[i].childIndices(), children[i]) << i;
        EXPECT_EQ(std::vector<std::u16string_view>(plan.nodes[i].detailLines().begin(),
                                                   plan.nodes[i].detailLines().end()),
                  nodes[i].details)
            << i;
    }
}

// Nodes of different plans mixed in one vector, assigned over each other and copied out:
// each keeps reading its own plan's texts, whichever plan goes first.
TEST(PlanModel, NodesOfDifferentPlansAssignedAndCopied) {
    std::vector<PlanNode> kept;
    {
        ParsedPlan parsed;
        std::u16string error;
        ASSERT_TRUE(ParsePlanText(std::u16string(SamplePlanText), parsed, error));
        PlanNode made = MakeNode(u"Result", {u"Output: 1"});
        // The list copies the nodes, so the assignments to the local node below must not change
        // the second entry.
        kept = {parsed.nodes[1], made, parsed.nodes[9]};
        made = parsed.nodes[2]; // over a node of another plan
        const PlanNode &same = made;
        // Self-assignment must not release the text before taking it again. It goes through a
        // reference because compilers warn about assigning a variable to itself by name.
        made = same; // onto itself
        kept.push_back(made);
        // Moves the entry out and back in; it must return with its name and its output line.
        PlanNode moved = std::move(kept[1]);
        kept[1] = std::move(moved);
    }
    EXPECT_EQ(kept[0].name(), u"Sort");
    EXPECT_EQ(kept[0].detailLines().size(), 2u);
    EXPECT_EQ(kept[1].name(), u"Result");
    EXPECT_EQ(kept[1].outputLines(), std::vector<std::u16string>{u"Output: 1"});
    EXPECT_EQ(kept[2].name(), u"Seq Scan on public.book b");
    EXPECT_TRUE(kept[2].childIndices().empty());
    EXPECT_EQ(kept[3].name(), u"Finalize GroupAggregate");
    // The index 3 still refers to the sample plan the node came from, not to a place in this
    // vector.
    EXPECT_EQ(kept[3].childIndices(), std::vector<NodeIndex>{3});
}

// A line is classed by the key it starts with, in any letter case and with its colon. "Planning
// Buffers:" has the key too late, and "Buffers: Output:" is not an output line because another key
// comes first.
TEST(PlanModel, LineClasses) {
    EXPECT_TRUE(IsBufferLine(u"Buffers: shared hit=115 read=10 dirtied=1"));
    EXPECT_TRUE(IsBufferLine(u"buffers: shared hit=1"));
    EXPECT_TRUE(IsBufferLine(u"I/O Timings: shared read=0.512"));
    EXPECT_TRUE(IsBufferLine(u"wal: records=3"));
    EXPECT_FALSE(IsBufferLine(u"Buffers"));
    EXPECT_FALSE(IsBufferLine(u"Planning Buffers: x"));
    EXPECT_TRUE(IsOutputLine(u"output: a"));
    EXPECT_FALSE(IsOutputLine(u"Buffers: Output:"));
}
