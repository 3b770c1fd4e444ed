/*
 * Joins two clauses into one sentence with a semicolon.
 */
#include "app/messages.h"

std::string thenClause(const std::string& text, const std::string& clause) {
  const size_t last = text.find_last_not_of(" \t\r\n");
  std::string head = last == std::string::npos ? std::string() : text.substr(0, last + 1);
  const bool fullStop = head.size() >= 1 && head.back() == '.' &&
                        (head.size() < 2 || head[head.size() - 2] != '.');
  if (fullStop) head.pop_back();
  // Blank text or a lone full stop leaves no head, so the clause stands alone.
  return head.empty() ? clause : head + "; " + clause;
}
