#pragma once

namespace Zesty {

// Told of clicks on a ListWidget's lines, of its highlight changes, and of its leaving
// the widget manager.
class ListListener {
public:
    virtual ~ListListener() = default;
    virtual void ListLineClicked(int id, int index, int clickCount) { (void)id, (void)index, (void)clickCount; }
    virtual void ListDetached(int id) { (void)id; }
    virtual void ListHighlightChanged(int id, int oldIndex, int newIndex) { (void)id, (void)oldIndex, (void)newIndex; }
};

} // namespace Zesty
