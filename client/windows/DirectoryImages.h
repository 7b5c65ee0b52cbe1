#pragma once
// The directory window's small pictures: the users list's row images by row type, and the
// server tree's images (category, server, room, room with password).
#include <QIcon>

#include <vector>

class QTreeWidgetItem;

namespace DirectoryImages {

// Index = row type (0 to 10).
std::vector<QIcon> UserImages();
// Index = tree image (0 to 4).
std::vector<QIcon> TreeImages();
// A tree node's image; -1 for a node without one.
int NodeImage(const QTreeWidgetItem* Node);
void SetNodeImage(QTreeWidgetItem* Node, int Index);

} // namespace DirectoryImages
