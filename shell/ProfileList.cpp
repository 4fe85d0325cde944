/*
 * Keeps the loaded profiles in a singly linked list in which each profile owns the next, sorted by
 * name. rescan empties the list through freeAll and fills it again from disk, so pointers to its
 * profiles taken before are dangling and no profile is current afterwards; callers select again by
 * index or name. Nothing is saved on the way, so unsaved changes need saveAll first.
 */
#include "shell/ProfileList.h"

#include "core/FileList.h"
#include "os/files/Files.h"
#include "shell/GameSettings.h"
#include "shell/NameCharacters.h"
#include "shell/ProfilePanel.h"

ProfileList gProfileList;
String gSelectedProfileName;

// Leaves gDefaultProfileName and the profile page alone, unlike freeAll: gProfileList is a global,
// and at exit other globals may already be destroyed.
ProfileList::~ProfileList() {
    m_current = nullptr;
    while (m_head) {
        m_head = std::move(m_head->next);
    }
}

int ProfileList::rescan() {
    freeAll();
    const std::string folder = profileFolder();
    for (const String& stem : listFiles((folder + "/*.twp").c_str(), false)) {
        // A name listed from the disk may hold anything a file name can; only a name the game
        // could have made is turned back into a path.
        if (!isPlainName(stem.view(), Profile::kMaxNameLength)) {
            continue;
        }
        if (auto profile = loadProfileFile(stem.c_str())) {
            insertSorted(std::move(profile));
        }
    }
    return m_count;
}

void ProfileList::insertSorted(std::unique_ptr<Profile> profile) {
    // link is the slot to fill, m_head or some profile's next, so an insert at the front needs no
    // case of its own.
    std::unique_ptr<Profile>* link = &m_head;
    while (*link && (*link)->name.compareNoCase(profile->name) <= 0) {
        link = &(*link)->next;
    }
    // The rest of the list is moved behind the new profile first; overwriting the slot before that
    // would delete it.
    profile->next = std::move(*link);
    *link = std::move(profile);
    ++m_count;
}

void ProfileList::freeAll() {
    if (m_current != nullptr) {
        gDefaultProfileName.assign(m_current->name);
    }
    m_current = nullptr;
    while (m_head) {
        // The page must drop its pointers before the assignment below deletes the profile.
        ProfilePanel::forgetProfile(m_head.get());
        m_head = std::move(m_head->next);
    }
    m_count = 0;
}

void ProfileList::saveAll() {
    for (Profile* p = m_head.get(); p != nullptr; p = p->next.get()) {
        p->save();
    }
}

Profile* ProfileList::at(int index) const {
    if (index < 0) {
        return nullptr;
    }
    Profile* p = m_head.get();
    for (; p != nullptr && index > 0; --index) {
        p = p->next.get();
    }
    return p;
}

Profile* ProfileList::find(const char* name) const {
    for (Profile* p = m_head.get(); p != nullptr; p = p->next.get()) {
        if (p->name.equalsNoCase(name)) {
            return p;
        }
    }
    return nullptr;
}

int ProfileList::indexOf(const Profile* profile) const {
    int index = 0;
    for (const Profile* p = m_head.get(); p != nullptr; p = p->next.get(), ++index) {
        if (p == profile) {
            return index;
        }
    }
    return -1;
}

Profile* ProfileList::selectByIndex(int index) {
    Profile* const p = at(index);
    if (p == nullptr) {
        return nullptr;
    }
    if (p->lives <= 0) {
        p->lives = Profile::kNewLives;
    }
    m_current = p;
    gSelectedProfileName.assign(p->name);
    return p;
}

// Leaves the lives as they are, unlike selectByIndex.
Profile* ProfileList::selectByName(const char* name) {
    Profile* const p = find(name);
    if (p == nullptr) {
        return nullptr;
    }
    m_current = p;
    gSelectedProfileName.assign(p->name);
    return p;
}

void ProfileList::loadSelectedName() {
    gSelectedProfileName.assign(gDefaultProfileName);
}

std::unique_ptr<Profile> loadProfileFile(const char* name) {
    auto profile = std::make_unique<Profile>(name);
    if (!profile->load()) {
        return nullptr;
    }
    return profile;
}

bool deleteProfile(const char* name) {
    const std::string path = profileFilePath(name ? name : "");
    if (path.empty() || !os::removeFile(path)) {
        return false;
    }
    // name is not used from here on, so it may point into a profile that the rescan frees.
    gProfileList.rescan();
    return true;
}
