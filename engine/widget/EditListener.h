#pragma once
#include <string>

namespace Zesty {

// Asked before an EditWidget accepts keys, characters and texts; told of Enter.
class EditListener {
public:
    virtual ~EditListener() = default;
    virtual void EditTextEntered(int id, const std::string& text) { (void)id, (void)text; }
    virtual bool AcceptsKey(int id, int key) { (void)id, (void)key; return true; }
    virtual bool AcceptsChar(int id, char character) { (void)id, (void)character; return true; }
    // False undoes the edit that produced the text.
    virtual bool AcceptsText(int id, const std::string& text) { (void)id, (void)text; return true; }
};

} // namespace Zesty
