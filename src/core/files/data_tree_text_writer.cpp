// The writer of the data-tree text form: a banner, then the root's members,
// child scopes as 'name(arguments);' or with a braced body, variables as
// 'name = value;' with the '=' of one scope aligned. Lines end with carriage
// return and line feed.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/files/data_tree.h"
#include "core/files/file_stream.h"

namespace {

// An atom's value as written: texts in double quotes (uncut), the rest as
// CPTreeAtom::ToString gives them.
void AppendValue(std::string& out, const CPTreeAtom* atom) {
  if (atom->AtomicType() == kPTreeTypeString) {
    const char* text = atom->GetString();
    out += '"';
    out += text ? text : "";
    out += '"';
    return;
  }
  out += atom->ToString();
}

bool WriteText(CFileStream& stream, const std::string& text) {
  return text.empty() || stream.Write(text.data(), 1, text.size()) == text.size();
}

}  // namespace

bool CPTree::WriteScopeText(CFileStream& stream, CPTreeScope* scope, int indent) {
  if (!scope) return false;
  scope->ResetCursors();
  size_t width = 0;
  for (const CPTreeAtom* member : scope->Members())
    if (member->Kind() == kPTreeKindReference) width = std::max(width, std::strlen(member->Name()));

  const std::string margin(static_cast<size_t>(indent > 0 ? indent : 0), ' ');
  bool previousWasVariable = false;
  bool bodyWritten = false;
  bool childWritten = false;
  for (CPTreeAtom* member : scope->Members()) {
    std::string line;
    if (member->Kind() == kPTreeKindScope) {
      CPTreeScope* child = member->GetScope();
      const bool hasBody = child->Members().Count() > 0;
      if (bodyWritten || (childWritten && hasBody) || previousWasVariable) line += "\r\n";
      line += margin;
      line += child->GetName();
      line += '(';
      bool first = true;
      for (const CPTreeAtom* argument : child->Arguments()) {
        if (!first) line += ", ";
        first = false;
        AppendValue(line, argument);
      }
      line += ')';
      if (hasBody) {
        line += "\r\n" + margin + "{\r\n";
        if (!WriteText(stream, line) || !WriteScopeText(stream, child, indent + 2)) return false;
        line = margin + "}";
        bodyWritten = true;
      } else {
        line += ';';
        bodyWritten = false;
      }
      line += "\r\n";
      childWritten = true;
      previousWasVariable = false;
    } else if (member->Kind() == kPTreeKindReference) {
      if (bodyWritten) line += "\r\n";
      const char* name = member->Name();
      line += margin;
      line += name;
      line.append(width - std::strlen(name), ' ');
      line += " = ";
      AppendValue(line, member);
      line += ";\r\n";
      previousWasVariable = true;
    }
    if (!WriteText(stream, line)) return false;
  }
  return true;
}

bool CPTree::SaveText(const char* name) {
  CFileStream stream(name, "wb");
  if (!stream.IsOpen()) return false;
  std::string banner(74, '/');
  banner += "\r\n//\r\n// Data tree written by the engine\r\n//\r\n// Configuration File\r\n//\r\n\r\n";
  return WriteText(stream, banner) && WriteScopeText(stream, &root_, 0);
}
