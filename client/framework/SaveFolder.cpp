/*
 * Remembers a folder between saves, with the desktop standing in while none is set.
 */
#include "client/framework/SaveFolder.h"

#include "client/framework/StandardLocations.h"

OHelper::fs::path SaveFolder::startFolder() const
{
    return m_folder.empty() ? OHelper::fs::path(desktopLocation()) : m_folder;
}

void SaveFolder::remember(const OHelper::fs::path& savedFile)
{
    // A bare file name has an empty parent, which brings the desktop back.
    m_folder = savedFile.parent_path();
}
