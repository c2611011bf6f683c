/*
 * Tests the node types through their public members: queries by name, iteration, attribute
 * storage, teardown of a very deep tree and the refusals of AddSub. Trees are put together by
 * hand, and expected errors are caught with Raised and compared frame by frame with HasFrames.
 * Line numbers of frames are not compared.
 */
#include "vexel/core/props/Property.h"

#include <gtest/gtest.h>

#include "vexel/core/testing/Frames.h"

namespace Zorvane::Vexel {
namespace {

using Testing::HasFrames;
using Testing::Raised;

Property Node(const Quelm::WString& name, const Quelm::WString& value = {})
{
    Property p;
    p.Name = name;
    p.Value = value;
    return p;
}

TEST(Property, QueriesByExactName)
{
    Property a = Node(u"A");
    a.Subs.push_back(Node(u"B", u"x"));
    a.Subs.push_back(Node(u"c"));
    a.Subs.push_back(Node(u"B", u"y"));
    a.Subs.push_back(Node(u"b", u"z"));
    EXPECT_EQ(a.GetSubNum(u"B"), 2u);
    EXPECT_TRUE(a.HasSub(u"c"));
    EXPECT_FALSE(a.HasSub(u"C"));
    EXPECT_EQ(a.GetSub(u"b").Value, u"z");
    // B occurs twice, C differs from the child c only in case, and no child has an empty name, so
    // all three raise with the requested name as Data1.
    for (const char16_t* name : {u"B", u"C", u""}) {
        EXPECT_TRUE(HasFrames(Raised([&] { a.GetSub(name); }),
                              {{"Vexel::operationNotAvailable", "Zorvane::Vexel::Property::GetSub", name}}));
    }
    Quelm::WString seen;
    for (Property::NamedConstIterator it(a, u"B"); it.IsValid(); ++it)
        seen += it->Value;
    // The child c between the two B nodes is skipped, and so is b, whose z would otherwise show
    // up.
    EXPECT_EQ(seen, u"xy");

    Property::NamedConstIterator none(a, u"D");
    EXPECT_FALSE(none.IsValid());
    EXPECT_TRUE(HasFrames(Raised([&] { ++none; }), {{"Vexel::operationNotAvailable",
                                                     "Zorvane::Vexel::Property::NamedConstIterator::operator ++"}}));
}

TEST(Property, VersionAttribute)
{
    const PropAttributes attributes = {{u"version", u"1"}, {u"Versions", u"2"}, {u"Version", u"3"}, {u"Version", u"4"}};
    auto found = FindVersionAttribute(attributes.begin(), attributes.end());
    ASSERT_NE(found, attributes.end());
    EXPECT_EQ(found->second, u"3");
    // The range stops after the two near misses, so the result is the end of that range and not of
    // the whole vector.
    EXPECT_EQ(FindVersionAttribute(attributes.begin(), attributes.begin() + 2), attributes.begin() + 2);
}

TEST(Property, AttributesAreCopiedNotShared)
{
    Property a = Node(u"A");
    EXPECT_TRUE(a.Attributes.empty());
    // Nothing has been stored yet, so both iterators come from the shared empty vector.
    EXPECT_EQ(a.Attributes.begin(), a.Attributes.end());
    a.Attributes.push_back({u"Version", u"10.0"});
    Property b = a;
    // The copy owns its own vector; changing and growing it must leave a with its single entry
    // 10.0.
    b.Attributes[0].second = u"9.0";
    b.Attributes.emplace_back(u"x", u"1");
    EXPECT_EQ(a.Attributes.size(), 1u);
    EXPECT_EQ(a.Attributes[0].second, u"10.0");
    // Binds through the conversion operator to the list inside b, without a copy.
    const PropAttributes& seen = b.Attributes;
    EXPECT_EQ(seen, (PropAttributes{{u"Version", u"9.0"}, {u"x", u"1"}}));
    a = b;
    EXPECT_TRUE(a.Attributes == b.Attributes);
    a.Clear();
    EXPECT_TRUE(a.Attributes.empty());
    EXPECT_EQ(b.Attributes.size(), 2u);
}

TEST(Property, DeepTreesAreCopiedMovedAndDroppedWithoutRecursion)
{
    // Far deeper than any stack would take recursively.
    Property root = Node(u"R");
    // Each new child goes into the still empty list of the newest node, so no earlier node is
    // relocated and tip stays valid.
    Property* tip = &root;
    for (int i = 0; i < 1000000; ++i) {
        tip->Subs.push_back(Node(u"N"));
        tip = &tip->Subs.back();
    }
    Property moved = std::move(root);
    EXPECT_TRUE(root.Subs.empty());
    // Move assignment has to drop the chain of a million nodes here; a recursive destructor would
    // run out of stack.
    moved = Node(u"other");
    EXPECT_TRUE(moved.Subs.empty());
    Property cleared = Node(u"R");
    cleared.Subs.push_back(Node(u"N"));
    cleared.Clear();
    EXPECT_EQ(cleared.Name, u"");
    EXPECT_TRUE(cleared.Subs.empty());
}

TEST(ExProperty, AddSubRefusals)
{
    EXPECT_TRUE(HasFrames(Raised([] { ExProperty(u"", 1, 0); }),
                          {{"Vexel::wrongParam", "Zorvane::Vexel::ExProperty::ExProperty"}}));
    ExProperty root(u"Root", 1, 0);
    ExProperty& record = root.AddSub(u"Record", 1, 0, PropAttributes{{u"a", u"b"}});
    record.AddSub(u"Key", 1, 1, u"12");
    ASSERT_EQ(root.Subs.size(), 1u);
    EXPECT_EQ(root.Subs[0].Subs[0].Value, u"12");
    EXPECT_EQ(root.Subs[0].Subs[0].IsDefault, 1);
    EXPECT_EQ(root.Subs[0].Attributes.size(), 1u);
    // Points into record.Subs, so it is used only before the next child is added. The refused call
    // on record further down does not grow the list.
    ExProperty& leaf = record.Subs[0];
    EXPECT_TRUE(HasFrames(Raised([&] { leaf.AddSub(u"X", 1, 0, u"v"); }),
                          {{"Vexel::operationNotAvailable", "Zorvane::Vexel::ExProperty::AddSub", u"12", u"X"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { leaf.AddSub(u"X", 1, 0, PropAttributes{}); }),
                          {{"Vexel::operationNotAvailable", "Zorvane::Vexel::ExProperty::AddSub", u"12", u"X"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { record.AddSub(u"", 1, 0, u"v"); }),
                          {{"Vexel::wrongParam", "Zorvane::Vexel::ExProperty::AddSub"}}));
    // An empty value leaves room for children.
    record.AddSub(u"Empty", 1, 0, u"");
    // What counts is that Value is empty, not which overload created the node.
    record.Subs.back().AddSub(u"Child", 1, 0, u"1");
}

} // namespace
} // namespace Zorvane::Vexel
