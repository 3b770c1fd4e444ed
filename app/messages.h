// Messages made of a clause from elsewhere (the importer, the system) and one of ours after it.
#pragma once

#include <string>

// `text`, then "; " and `clause`: a final full stop of `text` (and any space after it) goes, so
// the two read as one sentence; an ellipsis and every other character of `text` stay.
std::string thenClause(const std::string& text, const std::string& clause);
