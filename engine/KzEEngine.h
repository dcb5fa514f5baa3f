#pragma once
// KzEEngine: the column list every writer walks (columns with their titles,
// bands spanning several columns) and the page setup.
// The base data engine of this unit is declared in KzEEngine_DataEngine.h.

#include <memory>
#include <string>

#include "engine/ExportDS.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"

namespace kz {

// Caption settings of a column.
class TKzEColumnTitle : public vcl::TPersistent {
 public:
  VCL_CLASS_NAME(TKzEColumnTitle)
  VCL_PUBLISHED_PROPERTIES
  TKzEColumnTitle();
  ~TKzEColumnTitle() override;

  void Assign(const vcl::TPersistent& source) override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v) { caption_ = v; }
  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment v) { alignment_ = v; }
  vcl::TFont* Font() const { return font_.get(); }
  void SetFont(const vcl::TFont& v);  // copies the font
  vcl::TColor Color() const { return color_; }
  void SetColor(vcl::TColor v) { color_ = v; }

 private:
  std::string caption_;
  vcl::TColor color_ = vcl::clSilver;
  vcl::TAlignment alignment_ = vcl::taLeftJustify;
  std::unique_ptr<vcl::TFont> font_;
};

// One exported column.
class TKzEColumn : public vcl::TCollectionItem {
 public:
  VCL_CLASS_NAME(TKzEColumn)
  VCL_PUBLISHED_PROPERTIES
  explicit TKzEColumn(vcl::TCollection* collection);
  ~TKzEColumn() override;

  // Copies every property, the title's four included.
  void Assign(const vcl::TPersistent& source) override;

  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment v) { alignment_ = v; }
  vcl::TColor Color() const { return color_; }
  void SetColor(vcl::TColor v) { color_ = v; }
  const std::string& FieldName() const { return fieldName_; }
  // Also forgets FieldIndex: the column finds its field by the new name.
  void SetFieldName(const std::string& v) {
    fieldName_ = v;
    fieldIndex_ = -1;
  }
  // Position of the field the column was filled from, or -1. A column filled
  // from a table keeps to its own field also where two fields share a name.
  int FieldIndex() const { return fieldIndex_; }
  void SetFieldIndex(int v) { fieldIndex_ = v; }
  vcl::TFont* Font() const { return font_.get(); }
  void SetFont(const vcl::TFont& v);  // copies the font
  int Width() const { return width_; }
  void SetWidth(int v) { width_ = v; }
  int Precision() const { return precision_; }
  void SetPrecision(int v) { precision_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  TKzEColumnTitle* Title() const { return title_.get(); }
  void SetTitle(const TKzEColumnTitle& v);  // copies the title
  TCellType DataType() const { return dataType_; }
  void SetDataType(TCellType v) { dataType_ = v; }
  TKzEColumnKind ColumnKind() const { return columnKind_; }
  void SetColumnKind(TKzEColumnKind v) { columnKind_ = v; }
  int BandIndex() const { return bandIndex_; }
  void SetBandIndex(int v) { bandIndex_ = v; }

 private:
  std::string fieldName_;
  int fieldIndex_ = -1;
  vcl::TColor color_ = vcl::clWhite;
  int width_ = 0;
  int precision_ = 0;
  std::unique_ptr<vcl::TFont> font_;
  vcl::TAlignment alignment_ = vcl::taLeftJustify;
  bool visible_ = true;
  std::unique_ptr<TKzEColumnTitle> title_;
  TCellType dataType_ = ctString;
  TKzEColumnKind columnKind_ = ckField;
  int bandIndex_ = -1;
};

// The column list of an exporter or detail level.
class TKzEColumns : public vcl::TOwnedCollection<TKzEColumn> {
 public:
  VCL_CLASS_NAME(TKzEColumns)
  explicit TKzEColumns(vcl::TPersistent* owner);

  // Number of consecutive visible columns of band bandIndex from startIndex
  // on; 0 when startIndex is past the last column or its column is outside
  // the band or invisible.
  int GetBandSpan(int bandIndex, int startIndex) const;
};

// A caption spanning the columns whose BandIndex names it.
class TKzEColumnBand : public vcl::TCollectionItem {
 public:
  VCL_CLASS_NAME(TKzEColumnBand)
  VCL_PUBLISHED_PROPERTIES
  explicit TKzEColumnBand(vcl::TCollection* collection);
  ~TKzEColumnBand() override;

  void Assign(const vcl::TPersistent& source) override;

  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment v) { alignment_ = v; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v) { caption_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  vcl::TColor Color() const { return color_; }
  void SetColor(vcl::TColor v) { color_ = v; }
  vcl::TFont* Font() const { return font_.get(); }
  void SetFont(const vcl::TFont& v);  // copies the font

 private:
  vcl::TAlignment alignment_ = vcl::taLeftJustify;
  std::string caption_;
  bool visible_ = true;
  vcl::TColor color_ = vcl::clSilver;
  std::unique_ptr<vcl::TFont> font_;
};

class TKzEColumnBands : public vcl::TOwnedCollection<TKzEColumnBand> {
 public:
  VCL_CLASS_NAME(TKzEColumnBands)
  explicit TKzEColumnBands(vcl::TPersistent* owner);
};

// Page settings of the RTF writer.
class TKzEPageSetup : public vcl::TPersistent {
 public:
  VCL_CLASS_NAME(TKzEPageSetup)
  VCL_PUBLISHED_PROPERTIES
  TKzEPageSetup() = default;

  void Assign(const vcl::TPersistent& source) override;

  TKzEMeasure Measure() const { return measure_; }
  void SetMeasure(TKzEMeasure v) { measure_ = v; }
  bool UseDefault() const { return useDefault_; }
  void SetUseDefault(bool v) { useDefault_ = v; }
  float TopMargin() const { return topMargin_; }
  void SetTopMargin(float v) { topMargin_ = v; }
  float BottomMargin() const { return bottomMargin_; }
  void SetBottomMargin(float v) { bottomMargin_ = v; }
  float LeftMargin() const { return leftMargin_; }
  void SetLeftMargin(float v) { leftMargin_ = v; }
  float RightMargin() const { return rightMargin_; }
  void SetRightMargin(float v) { rightMargin_ = v; }
  float TableWidth() const { return tableWidth_; }
  void SetTableWidth(float v) { tableWidth_ = v; }
  TKzEOrientation Orientation() const { return orientation_; }
  void SetOrientation(TKzEOrientation v) { orientation_ = v; }

 private:
  TKzEMeasure measure_ = emPoint;
  bool useDefault_ = true;
  float topMargin_ = 0;
  float bottomMargin_ = 0;
  float leftMargin_ = 0;
  float rightMargin_ = 0;
  float tableWidth_ = 0;
  TKzEOrientation orientation_ = emDefault;
};

}  // namespace kz
