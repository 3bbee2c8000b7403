/*
 * Values are converted when added, so any failure shows before apply stores or marks anything.
 */
#include "ValueWrites.h"

#include "FolderEntry.h"

void ValueWrites::add(FolderEntry& item, const std::string& text)
{
    values_.emplace_back(&item, item.valueBytes(text));
}

void ValueWrites::apply() const
{
    for (const auto& [item, bytes] : values_) {
        item->storeBytes(bytes);
        item->requestWrite();
    }
}
