#include "node_key.h"

#include "plan/text_util.h"

#include <algorithm>

namespace vendrel {

namespace {

bool EndsWith(std::u16string_view text, std::u16string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

NodeFamily FamilyOf(std::u16string_view type) {
    if (Contains(type, u"Join") || type.starts_with(u"Nested Loop"))
        return NodeFamily::Join;
    if (Contains(type, u"Scan"))
        return NodeFamily::Scan;
    if (Contains(type, u"Aggregate"))
        return NodeFamily::Aggregate;
    if (EndsWith(type, u"Sort"))
        return NodeFamily::Sort;
    if (type.starts_with(u"Gather"))
        return NodeFamily::Gather;
    if (EndsWith(type, u"Append"))
        return NodeFamily::Append;
    if (Contains(type, u"SetOp"))
        return NodeFamily::SetOp;
    return NodeFamily::Other;
}

// The line just above a node's own line is the last detail line of the node before it.
// "InitPlan 1 (returns $0)" and "InitPlan 1" name the same role.
std::u16string_view RoleOf(const ParsedPlan &plan, NodeIndex index) {
    if (index <= 0)
        return {};
    std::u16string_view last;
    for (std::u16string_view line : plan.nodes[index - 1].detailLines())
        last = line;
    if (!last.starts_with(u"SubPlan ") && !last.starts_with(u"InitPlan ") &&
        !last.starts_with(u"CTE "))
        return {};
    const size_t paren = last.find(u" (");
    return paren == std::u16string_view::npos ? last : last.substr(0, paren);
}

// The length of the object without the number the planner may have put on its alias:
// "rel base_12" drops "_12", "rel rel_12" the whole alias. A quoted alias drops its number
// with its closing quote. Anything else keeps its length.
size_t ObjectWithoutAliasNumber(std::u16string_view object) {
    const size_t space = object.rfind(u' ');
    if (space == std::u16string_view::npos || space == 0)
        return object.size();
    const std::u16string_view relation = object.substr(0, space);
    std::u16string_view alias = object.substr(space + 1);
    if (alias.ends_with(u'"'))
        alias.remove_suffix(1);
    size_t digits = 0;
    while (digits < alias.size() && IsDigit(alias[alias.size() - 1 - digits]))
        ++digits;
    if (digits == 0 || digits + 1 >= alias.size() || alias[alias.size() - 1 - digits] != u'_')
        return object.size();
    const std::u16string_view base = alias.substr(0, alias.size() - 1 - digits);
    // "orders orders_1": the second reference to orders, which the first one names alone.
    return base == relation ? space : space + 1 + base.size();
}

} // namespace

NodeKey ReadNodeKey(const ParsedPlan &plan, NodeIndex index) {
    NodeKey key;
    key.name = Trim(plan.nodes[index].name());
    const size_t using_ = key.name.find(u" using ");
    const size_t on = key.name.find(u" on ", using_ == std::u16string_view::npos ? 0 : using_);
    key.type = key.name.substr(0, std::min(using_, on));
    if (using_ != std::u16string_view::npos)
        key.index =
            key.name.substr(using_ + 7, on == std::u16string_view::npos ? std::u16string_view::npos
                                                                        : on - using_ - 7);
    if (on != std::u16string_view::npos)
        key.object = key.name.substr(on + 4);
    key.role = RoleOf(plan, index);
    key.family = FamilyOf(key.type);
    const size_t kept = ObjectWithoutAliasNumber(key.object);
    key.matchObject = key.object.substr(0, kept);
    key.matchName = key.name.substr(0, key.name.size() - (key.object.size() - kept));
    return key;
}

MatchKind CompareKeys(const NodeKey &before, const NodeKey &after) {
    if (before.name == after.name || before.matchName == after.matchName)
        return MatchKind::Same;
    if (before.family == after.family && before.family != NodeFamily::Other &&
        before.matchObject == after.matchObject)
        return MatchKind::Changed;
    return MatchKind::Removed;
}

} // namespace vendrel
