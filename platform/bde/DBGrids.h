#pragma once
// The DB grid: a control that shows the dataset of a data source in columns.
// There is no screen: the grid keeps its data source, its column collection
// (field name, alignment, colour, font, title) and the bookmarks of its
// selected rows. It publishes "DataSource" and "Columns", so code that finds
// grids by their published properties recognises it.
//
// Header only: the grid is a control of the class library that shows a
// dataset, so it lives with the dataset classes and needs no code of its own.

#include <memory>
#include <string>
#include <vector>

#include "platform/bde/DB.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"

namespace bde {

class TCustomDBGrid;

// Title settings of a grid column.
class TColumnTitle : public vcl::TPersistent {
 public:
  TColumnTitle() : font_(std::make_unique<vcl::TFont>()) {}
  VCL_CLASS_NAME(TColumnTitle)
  VCL_PUBLISHED_PROPERTIES

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value) { caption_ = value; }
  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment value) { alignment_ = value; }
  vcl::TFont* Font() const { return font_.get(); }
  void SetFont(const vcl::TFont& value) { font_->Assign(value); }
  vcl::TColor Color() const { return color_; }
  void SetColor(vcl::TColor value) { color_ = value; }

  void Assign(const vcl::TPersistent& source) override {
    if (const auto* other = dynamic_cast<const TColumnTitle*>(&source)) {
      caption_ = other->caption_;
      alignment_ = other->alignment_;
      font_->Assign(*other->font_);
      color_ = other->color_;
      return;
    }
    vcl::TPersistent::Assign(source);
  }

 private:
  std::string caption_;
  vcl::TAlignment alignment_ = vcl::taLeftJustify;
  std::unique_ptr<vcl::TFont> font_;
  vcl::TColor color_ = vcl::clBtnFace;
};

// One column of a DB grid.
class TColumn : public vcl::TCollectionItem {
 public:
  explicit TColumn(vcl::TCollection* collection)
      : vcl::TCollectionItem(collection),
        font_(std::make_unique<vcl::TFont>()),
        title_(std::make_unique<TColumnTitle>()) {}
  VCL_CLASS_NAME(TColumn)
  VCL_PUBLISHED_PROPERTIES

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& value) { fieldName_ = value; }
  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment value) { alignment_ = value; }
  vcl::TColor Color() const { return color_; }
  void SetColor(vcl::TColor value) { color_ = value; }
  vcl::TFont* Font() const { return font_.get(); }
  void SetFont(const vcl::TFont& value) { font_->Assign(value); }
  TColumnTitle* Title() const { return title_.get(); }
  void SetTitle(const TColumnTitle& value) { title_->Assign(value); }

  // The grid that shows the column (none outside a grid).
  TCustomDBGrid* Grid() const;
  // The field of the grid's dataset named by FieldName; none when the grid
  // has no dataset or the dataset has no such field.
  TField* Field() const;

  void Assign(const vcl::TPersistent& source) override {
    if (const auto* other = dynamic_cast<const TColumn*>(&source)) {
      fieldName_ = other->fieldName_;
      alignment_ = other->alignment_;
      color_ = other->color_;
      font_->Assign(*other->font_);
      title_->Assign(*other->title_);
      return;
    }
    vcl::TCollectionItem::Assign(source);
  }

 private:
  std::string fieldName_;
  vcl::TAlignment alignment_ = vcl::taLeftJustify;
  vcl::TColor color_ = vcl::clWindow;
  std::unique_ptr<vcl::TFont> font_;
  std::unique_ptr<TColumnTitle> title_;
};

class TDBGridColumns : public vcl::TOwnedCollection<TColumn> {
 public:
  explicit TDBGridColumns(TCustomDBGrid* grid);
  VCL_CLASS_NAME(TDBGridColumns)
  TCustomDBGrid* Grid() const { return grid_; }

 private:
  TCustomDBGrid* grid_;
};

// Bookmarks of the selected rows, in the order they were selected.
class TBookmarkList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const TBookmark& Items(int index) const {
    if (index < 0 || index >= Count())
      throw vcl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
  }
  void Add(const TBookmark& bookmark) { items_.push_back(bookmark); }
  void Clear() { items_.clear(); }

 private:
  std::vector<TBookmark> items_;
};

class TCustomDBGrid : public vcl::TCustomControl {
 public:
  explicit TCustomDBGrid(vcl::TComponent* owner)
      : vcl::TCustomControl(owner),
        columns_(std::make_unique<TDBGridColumns>(this)),
        font_(std::make_unique<vcl::TFont>()),
        titleFont_(std::make_unique<vcl::TFont>()) {}
  VCL_CLASS_NAME(TCustomDBGrid)
  VCL_PUBLISHED_PROPERTIES

  TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* value) {
    dataSource_ = value;
    if (value != nullptr) value->FreeNotification(this);
  }
  TDBGridColumns* Columns() const { return columns_.get(); }
  void SetColumns(const TDBGridColumns& value) { columns_->Assign(value); }
  TBookmarkList& SelectedRows() { return selectedRows_; }
  const TBookmarkList& SelectedRows() const { return selectedRows_; }
  vcl::TFont* Font() const { return font_.get(); }
  vcl::TFont* TitleFont() const { return titleFont_.get(); }
  vcl::TColor Color() const { return color_; }
  void SetColor(vcl::TColor value) { color_ = value; }

  // The data source's dataset, or none.
  TDataSet* DataSet() const { return dataSource_ != nullptr ? dataSource_->DataSet() : nullptr; }

  void Notification(vcl::TComponent* c, vcl::TOperation op) override {
    if (op == vcl::opRemove && c == dataSource_) dataSource_ = nullptr;
    vcl::TCustomControl::Notification(c, op);
  }

 private:
  TDataSource* dataSource_ = nullptr;
  std::unique_ptr<TDBGridColumns> columns_;
  TBookmarkList selectedRows_;
  std::unique_ptr<vcl::TFont> font_;
  std::unique_ptr<vcl::TFont> titleFont_;
  vcl::TColor color_ = vcl::clWindow;
};

class TDBGrid : public TCustomDBGrid {
 public:
  using TCustomDBGrid::TCustomDBGrid;
  VCL_CLASS_NAME(TDBGrid)
};

// ---- Inline definitions ----

inline TDBGridColumns::TDBGridColumns(TCustomDBGrid* grid)
    : vcl::TOwnedCollection<TColumn>(grid), grid_(grid) {}

inline TCustomDBGrid* TColumn::Grid() const {
  const auto* columns = dynamic_cast<const TDBGridColumns*>(Collection());
  return columns != nullptr ? columns->Grid() : nullptr;
}

inline TField* TColumn::Field() const {
  TCustomDBGrid* grid = Grid();
  TDataSet* dataSet = grid != nullptr ? grid->DataSet() : nullptr;
  return dataSet != nullptr ? dataSet->FindField(fieldName_) : nullptr;
}

inline const vcl::TPropertyTable& TColumnTitle::ClassProperties() {
  static const vcl::TPropertyTable table(
      nullptr,
      {vcl::ValueProp<TColumnTitle>("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption),
       vcl::ValueProp<TColumnTitle>("Alignment", &TColumnTitle::Alignment, &TColumnTitle::SetAlignment),
       vcl::ObjectProp<TColumnTitle>("Font", &TColumnTitle::Font, &TColumnTitle::SetFont),
       vcl::ValueProp<TColumnTitle>("Color", &TColumnTitle::Color, &TColumnTitle::SetColor)});
  return table;
}

inline const vcl::TPropertyTable& TColumn::ClassProperties() {
  static const vcl::TPropertyTable table(
      nullptr, {vcl::ValueProp<TColumn>("Alignment", &TColumn::Alignment, &TColumn::SetAlignment),
                vcl::ValueProp<TColumn>("Color", &TColumn::Color, &TColumn::SetColor),
                vcl::ValueProp<TColumn>("FieldName", &TColumn::FieldName, &TColumn::SetFieldName),
                vcl::ObjectProp<TColumn>("Font", &TColumn::Font, &TColumn::SetFont),
                vcl::ObjectProp<TColumn>("Title", &TColumn::Title, &TColumn::SetTitle)});
  return table;
}

inline const vcl::TPropertyTable& TCustomDBGrid::ClassProperties() {
  static const vcl::TPropertyTable table(
      &vcl::TComponent::ClassProperties(),
      {vcl::ObjectProp<TCustomDBGrid>("Columns", &TCustomDBGrid::Columns, &TCustomDBGrid::SetColumns),
       vcl::ObjectProp<TCustomDBGrid>("DataSource", &TCustomDBGrid::DataSource,
                                      &TCustomDBGrid::SetDataSource),
       vcl::ValueProp<TCustomDBGrid>("Color", &TCustomDBGrid::Color, &TCustomDBGrid::SetColor),
       vcl::ObjectProp<TCustomDBGrid>("Font", &TCustomDBGrid::Font),
       vcl::ObjectProp<TCustomDBGrid>("TitleFont", &TCustomDBGrid::TitleFont)});
  return table;
}

}  // namespace bde
