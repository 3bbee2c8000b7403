#pragma once

#include <string>
#include <utility>
#include <vector>

// Whether the XML reader reads the document to its end with every element closed.
bool wellFormed(const std::string& document);
// A multipart/form-data body with the boundary "frontier": one part per field, given as the
// Content-Disposition parameters after "form-data; " and the content.
std::string form(const std::vector<std::pair<std::string, std::string>>& fields);
// The page that the configuration upload answers with.
std::string refreshTo(const std::string& target);
