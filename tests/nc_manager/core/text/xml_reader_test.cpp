#include "core/text/xml_reader.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/text/text.hpp"

namespace kvx10::nc {
namespace {

/// The elements of the current level as "name(attribute=value;…children)".
std::string outline(XmlReader& xml) {
  std::string text;
  while (const auto name = nc_xmlElOpenNext(xml)) {
    text.append(*name).append("(");
    while (const auto attribute = nc_xmlAttrNext_GetData(xml)) {
      text.append(attribute->name).append("=").append(attribute->value).append(";");
    }
    text.append(outline(xml)).append(nc_xmlElClose(xml) ? ")" : "...");
  }
  return text;
}

TEST(XmlReader, WalksElementsAndAttributes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"(<?xml version="1.0"?><R><O Name="A" Type="x"/></R>)", "R(O(Name=A;Type=x;))"},
      {"<R\n a = 'say \"hi\"'\tb=\"it's\" c=\"</R>\"/>", "R(a=say \"hi\";b=it's;c=</R>;)"},
      {"<R><A/><_b><C></C></_b>text<D/></R>", "R(A()_b(C())D())"},
      {"<R><!-- <O a='1'/> --></R>", "R(O(a=1;))"},
      {"<R flag b='2'/>", "R(flag=;b=2;)"},
      {"<R><O a='1", "R(O(a=;......"},
      {"<R><O", "R(..."},
      {"no element", ""},
  };
  for (const auto& [text, expected] : cases) {
    XmlReader xml = nc_xmlMemOpen(text);
    EXPECT_EQ(outline(xml), expected) << text;
  }
}

TEST(XmlReader, ClosingSkipsNestedElements) {
  XmlReader xml = nc_xmlMemOpen("<R><A><B/><C><D/></C></A><E x='1'>tail</E></R>");
  EXPECT_FALSE(nc_xmlElClose(xml));
  nc_xmlElOpenNext(xml);
  EXPECT_EQ(nc_xmlElOpenNext(xml), "A");
  EXPECT_TRUE(nc_xmlElClose(xml));
  EXPECT_EQ(nc_xmlElOpenNext(xml), "E");
  EXPECT_TRUE(xml.text.substr(nc_xmlElAct_PtrAfterLineEnd(xml).value()).starts_with("tail"));
}

TEST(XmlReader, EveryTruncationOfADocumentEndsTheWalk) {
  const std::string whole = R"(<R v='1'><G n="a"><P ID="5" Value='x'/></G><P ID = "6"></P></R>)";
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    const std::vector<char> cut(whole.begin(), whole.begin() + length);
    XmlReader xml = nc_xmlMemOpen(std::string_view{cut.data(), cut.size()});
    outline(xml);
    EXPECT_LE(xml.position, length);
  }
}

TEST(Text, NumbersAreDecimalOrHexadecimal) {
  EXPECT_EQ(nc_text_to_ulong("010"), 10U);
  EXPECT_EQ(nc_text_to_ulong(" 0X1f,"), 31U);
  EXPECT_EQ(nc_text_to_ulong("0x"), 0U);
  EXPECT_EQ(nc_text_to_ulong("-1"), 0xFFFF'FFFFU);
  EXPECT_EQ(nc_text_to_ulong("80000002", 16), 0x8000'0002U);
  EXPECT_EQ(nc_text_to_UINT("0x1FFFF"), 0xFFFF);
  EXPECT_EQ(nc_text_to_UINT("65537"), 1);
  EXPECT_EQ(nc_text_to_REAL("+2.5e-1 s"), 0.25F);
  EXPECT_EQ(nc_text_to_REAL("1e-50"), 0.0F);
  EXPECT_EQ(nc_version_to_string(0x3140), "3.14.0");
}

TEST(Text, ListItemsLoseTheirSpaces) {
  std::string_view list = " a b ,,c";
  EXPECT_EQ(take_list_item(list), "a b");
  EXPECT_EQ(take_list_item(list), "");
  EXPECT_EQ(take_list_item(list), "c");
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace kvx10::nc
