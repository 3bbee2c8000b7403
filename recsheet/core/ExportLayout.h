#pragma once

#include "DpSession.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What both output formats lay out the same way.

// The data points that get a column of samples: those of dpList, in its order, that
// received at least one value (whatever the order of the recording's value columns), then
// the columns without description that did, in the order they were met. So the columns of
// described data points stand where they would without the others.
std::vector<const DpDescription*> sampleColumns(const DpSession& session);

// Where each sample column's value stands in a row: description to column index.
std::map<const DpDescription*, std::size_t> columnIndex(const std::vector<const DpDescription*>& columns);

// The values of one row by column, the later of two entries for one column winning; none
// where the row has none, and entries of data points without a column left out.
void rowValues(const DpEntryVector& entries, const std::map<const DpDescription*, std::size_t>& index,
               std::vector<std::optional<std::string_view>>& values);

// An array data point's value is its element texts joined by single blanks; each element
// has a column (field) of its own, named by the data point's name or path followed by "[i]".
// Every other data point's value, a text with blanks included or the empty value of a data
// point without elements, is one column.

// Columns the samples of each sample column's data point take: 1, or for an array as many as
// the most elements any of its values holds, up to its element count. So the columns are
// those the recorded values fill: an element count that the structure claims and no value
// holds costs no work in any row.
std::vector<std::size_t> sampleWidths(const DpSession& session, const std::vector<const DpDescription*>& columns,
                                      const std::map<const DpDescription*, std::size_t>& index);
// The name of element i of an array whose name (or path) is `base`.
std::string elementName(const std::string& base, std::size_t i);
// The values of the data point's columns, in order: the elements of an array (as many as
// its value has, up to its element count), else the value whole.
void columnTexts(const DpDescription& dp, std::string_view value, std::vector<std::string_view>& texts);

// The caption of a sample column: the start value of the "$NAME" data point of the data
// point's folder, or else of the folder above it; without one, the folder's path. Empty for
// a null description or a path without ":".
std::string dpColumnCaption(const DpSession& session, const DpDescription* dp);
