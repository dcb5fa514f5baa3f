/*
 * Checks published-property lookup through one property table per class. Each table names its
 * parent's table, so lookups and GetPropList also see inherited properties, listed first, and
 * names match regardless of case. Value properties are read and written through rtl::Variant,
 * object properties give references or owned objects, and each misuse throws its own exception
 * class. TFakeGrid publishes one property of each kind, TGridColumn is a collection item with its
 * own table, and TSource is the component the grid refers to.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"

namespace {

using vcl::TComponent;

// Has nothing beyond its class name; it is the component the grid's DataSource refers to.
class TSource : public TComponent {
 public:
  using TComponent::TComponent;
  VCL_CLASS_NAME(TSource)
};

// A collection item whose single published property, FieldName, reads and writes the public field
// fieldName.
class TGridColumn : public vcl::TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  VCL_CLASS_NAME(TGridColumn)
  VCL_PUBLISHED_PROPERTIES
  std::string fieldName;
};

// The parent is nullptr, so FieldName is the only property a column publishes; the static table is
// built once, on the first call.
const vcl::TPropertyTable& TGridColumn::ClassProperties() {
  static const vcl::TPropertyTable table(nullptr,
                                         {vcl::ValueProp<TGridColumn>(
                                             "FieldName", [](const TGridColumn& c) { return c.fieldName; },
                                             [](TGridColumn& c, const std::string& v) { c.fieldName = v; })});
  return table;
}

// A grid-like control publishing a reference, an owned font, an owned
// collection, plain values and a read-only value.
class TFakeGrid : public vcl::TCustomControl {
 public:
  // font_ is created here, so Font() has an object to return from the start; columns_ gets the
  // grid as its owner.
  explicit TFakeGrid(TComponent* owner)
      : TCustomControl(owner), font_(std::make_unique<vcl::TFont>()), columns_(this) {}
  VCL_CLASS_NAME(TFakeGrid)
  VCL_PUBLISHED_PROPERTIES

  TSource* DataSource() const { return source_; }
  // FreeNotification makes the source notify this grid when it is freed, which lets Notification
  // below drop the pointer.
  void SetDataSource(TSource* source) {
    source_ = source;
    if (source != nullptr) source->FreeNotification(this);
  }
  vcl::TFont* Font() const { return font_.get(); }
  // The setter copies the font's content into the grid's own font instead of keeping the argument.
  void SetFont(const vcl::TFont& font) { font_->Assign(font); }
  vcl::TOwnedCollection<TGridColumn>& Columns() { return columns_; }
  const vcl::TOwnedCollection<TGridColumn>& Columns() const { return columns_; }
  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment a) { alignment_ = a; }
  vcl::TFontStyles Styles() const { return styles_; }
  void SetStyles(vcl::TFontStyles s) { styles_ = s; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  // Has no setter, so the published RowCount is read-only.
  int RowCount() const { return 42; }
  std::string title = "Orders";

  // Runs the base handling first, then clears source_ when the referenced source is removed, so
  // DataSource stops pointing at it once it is freed.
  void Notification(TComponent* c, vcl::TOperation op) override {
    TCustomControl::Notification(c, op);
    if (op == vcl::opRemove && c == source_) source_ = nullptr;
  }

 private:
  TSource* source_ = nullptr;
  std::unique_ptr<vcl::TFont> font_;
  vcl::TOwnedCollection<TGridColumn> columns_;
  vcl::TAlignment alignment_ = vcl::taLeftJustify;
  vcl::TFontStyles styles_;
  bool readOnly_ = false;
};

// The parent is TComponent's table, whose Name and Tag come first in GetPropList, followed by
// these in listed order. Columns, RowCount and Title get only getters, so none of them can be set
// by name.
const vcl::TPropertyTable& TFakeGrid::ClassProperties() {
  using G = TFakeGrid;
  static const vcl::TPropertyTable table(
      &TComponent::ClassProperties(),
      {vcl::ObjectProp<G>("DataSource", &G::DataSource, &G::SetDataSource),
       vcl::ObjectProp<G>("Font", &G::Font, &G::SetFont),
       vcl::ObjectProp<G>("Columns", [](const G& g) -> const vcl::TCollection& { return g.Columns(); }),
       vcl::ValueProp<G>("Alignment", &G::Alignment, &G::SetAlignment),
       vcl::ValueProp<G>("Styles", &G::Styles, &G::SetStyles),
       vcl::ValueProp<G>("ReadOnly", &G::ReadOnly, &G::SetReadOnly),
       vcl::ValueProp<G>("RowCount", &G::RowCount),
       vcl::ValueProp<G>("Title", [](const G& g) { return g.title; })});
  return table;
}

TEST(TypInfoTest, LookupByNameIsCaseInsensitiveAndInherited) {
  TFakeGrid grid(nullptr);
  const vcl::TObject* obj = &grid;
  EXPECT_TRUE(vcl::IsPublishedProp(obj, "DataSource"));
  // The same property found with a lower-case name.
  EXPECT_TRUE(vcl::IsPublishedProp(obj, "datasource"));
  EXPECT_TRUE(vcl::IsPublishedProp(obj, "Name"));  // from TComponent
  EXPECT_FALSE(vcl::IsPublishedProp(obj, "Selected"));
  // A null object publishes nothing instead of failing.
  EXPECT_FALSE(vcl::IsPublishedProp(static_cast<const vcl::TObject*>(nullptr), "Name"));
  vcl::TStringList plain;  // publishes nothing
  // A TStringList has no published properties here, so even Text is not found.
  EXPECT_FALSE(vcl::IsPublishedProp(&plain, "Text"));

  EXPECT_TRUE(vcl::PropIsType(obj, "Columns", vcl::tkClass));
  EXPECT_FALSE(vcl::PropIsType(obj, "Title", vcl::tkClass));
  // A string property reports tkLString, an enum tkEnumeration, a Set tkSet and an int tkInteger.
  EXPECT_EQ(vcl::PropType(obj, "Title"), vcl::tkLString);
  EXPECT_EQ(vcl::PropType(obj, "Alignment"), vcl::tkEnumeration);
  EXPECT_EQ(vcl::PropType(obj, "Styles"), vcl::tkSet);
  EXPECT_EQ(vcl::PropType(obj, "RowCount"), vcl::tkInteger);

  std::vector<std::string> names;
  for (const vcl::TPropInfo* info : vcl::GetPropList(obj)) names.push_back(info->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "DataSource", "Font", "Columns", "Alignment",
                                             "Styles", "ReadOnly", "RowCount", "Title"}));
}

TEST(TypInfoTest, ValuePropertiesReadAndWriteThroughVariants) {
  TFakeGrid grid(nullptr);
  vcl::SetPropValue(&grid, "Name", rtl::Variant("Grid1"));
  EXPECT_EQ(grid.Name(), "Grid1");
  EXPECT_EQ(vcl::GetStrProp(&grid, "name"), "Grid1");
  // An enum travels through the variant as its integer value.
  vcl::SetPropValue(&grid, "Alignment", rtl::Variant(static_cast<int>(vcl::taCenter)));
  EXPECT_EQ(grid.Alignment(), vcl::taCenter);
  EXPECT_EQ(vcl::GetOrdProp(&grid, "Alignment"), vcl::taCenter);
  // A Set travels as its Bits() value.
  vcl::SetPropValue(&grid, "Styles", rtl::Variant((vcl::TFontStyles{vcl::fsBold, vcl::fsItalic}).Bits()));
  EXPECT_EQ(grid.Styles(), (vcl::TFontStyles{vcl::fsBold, vcl::fsItalic}));
  vcl::SetPropValue(&grid, "ReadOnly", rtl::Variant(true));
  EXPECT_TRUE(vcl::GetPropValue(&grid, "ReadOnly").AsBoolean());
  EXPECT_EQ(vcl::GetPropValue(&grid, "Title").AsString(), "Orders");
  EXPECT_EQ(vcl::GetOrdProp(&grid, "RowCount"), 42);
}

TEST(TypInfoTest, ObjectPropertiesReferencesAndOwnedObjects) {
  TFakeGrid grid(nullptr);
  auto source = std::make_unique<TSource>(nullptr);
  vcl::SetObjectProp(&grid, "DataSource", source.get());
  EXPECT_EQ(vcl::GetObjectProp(&grid, "DataSource"), source.get());
  // The typed GetObjectProp checks the class and returns nullptr on a mismatch instead of
  // throwing.
  EXPECT_EQ(vcl::GetObjectProp<TSource>(&grid, "DataSource"), source.get());
  EXPECT_EQ(vcl::GetObjectProp<vcl::TCollection>(&grid, "DataSource"), nullptr);  // not of that class
  // Freeing the source sends the free notification, and the grid's Notification clears source_.
  source.reset();  // free notification clears the reference
  EXPECT_EQ(vcl::GetObjectProp(&grid, "DataSource"), nullptr);

  grid.Columns().Add()->fieldName = "CustNo";
  auto* columns = vcl::GetObjectProp<vcl::TCollection>(&grid, "Columns");
  // The grid's own collection comes back, not a copy.
  ASSERT_EQ(columns, &grid.Columns());
  // The collection exposes its item class's table, so a column's properties can be looked up by
  // name as well.
  EXPECT_TRUE(vcl::IsPublishedProp(columns->ItemClassProperties(), "FieldName"));
  EXPECT_EQ(vcl::GetStrProp(columns->Items(0), "FieldName"), "CustNo");

  // An owned font's setter copies the content; the grid keeps its own font.
  vcl::TFont bold;
  bold.SetStyle({vcl::fsBold});
  vcl::TFont* own = grid.Font();
  vcl::SetObjectProp(&grid, "Font", &bold);
  EXPECT_EQ(grid.Font(), own);
  EXPECT_TRUE(grid.Font()->Style().Contains(vcl::fsBold));
  // Reading a font's own published values by name.
  EXPECT_EQ(vcl::GetStrProp(vcl::GetObjectProp(&grid, "Font"), "Name"), "MS Sans Serif");
  // Size reads as an ordinal, 8 by default.
  EXPECT_EQ(vcl::GetOrdProp(grid.Font(), "Size"), 8);
}

TEST(TypInfoTest, Errors) {
  TFakeGrid grid(nullptr);
  try {
    vcl::GetPropValue(&grid, "Selected");
    FAIL() << "no error";
  } catch (const vcl::EPropertyError& e) {
    EXPECT_EQ(e.Message(), "Property Selected does not exist");
  }
  try {
    // RowCount has no setter.
    vcl::SetPropValue(&grid, "RowCount", rtl::Variant(3));
    FAIL() << "no error";
  } catch (const vcl::EPropertyError& e) {
    EXPECT_EQ(e.Message(), "Property RowCount is read-only");
  }
  // An object property cannot be read as a variant, nor a value property as an object; both raise
  // EPropertyConvertError.
  EXPECT_THROW(vcl::GetPropValue(&grid, "Font"), vcl::EPropertyConvertError);
  EXPECT_THROW(vcl::GetObjectProp(&grid, "Title"), vcl::EPropertyConvertError);
  // Columns has no setter, so setting it fails.
  EXPECT_THROW(vcl::SetObjectProp(&grid, "Columns", nullptr), vcl::EPropertyError);
  vcl::TStringList wrong;
  try {
    // A TStringList is no TSource, so the class check throws EInvalidCast.
    vcl::SetObjectProp(&grid, "DataSource", &wrong);
    FAIL() << "no error";
  } catch (const vcl::EInvalidCast& e) {
    EXPECT_EQ(e.Message(), "Invalid class typecast");
  }
  try {
    // Setting the owned font to nullptr fails with an Assign-style EConvertError that names nil as
    // the source.
    vcl::SetObjectProp(&grid, "Font", nullptr);
    FAIL() << "no error";
  } catch (const vcl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TFont");
  }
  // The setter's own conversion errors pass through.
  EXPECT_THROW(vcl::SetPropValue(&grid, "ReadOnly", rtl::Variant("maybe")), rtl::EVariantTypeCastError);
}

}  // namespace
