#pragma once

#include <memory>

#include "core/String.h"
#include "shell/Profile.h"

// Every player profile found in the profiles folder, sorted by name without regard to case
// (equal names keep their loading order), and the current profile. The list owns its profiles;
// the current profile may also be one outside it (gEditorProfile). Main thread only.
class ProfileList {
public:
    ProfileList() = default;
    ~ProfileList();
    ProfileList(const ProfileList&) = delete;
    ProfileList& operator=(const ProfileList&) = delete;

    // Frees the list (freeAll), then loads every "*.twp" of the profiles folder whose name is a
    // plain name of at most 16 characters (other files are never opened) and inserts those that
    // load. The number of profiles.
    int rescan();
    // Inserts after the last profile whose name compares lower or equal.
    void insertSorted(std::unique_ptr<Profile> profile);
    // Puts the current profile's name into gDefaultProfileName (when one is current), deletes
    // every profile (each first forgotten by the profile page, ProfilePanel::forgetProfile); the
    // list is empty and no profile is current.
    void freeAll();
    // Saves every profile (each writes only when dirty).
    void saveAll();
    // The profile at index, or null outside 0..count-1.
    Profile* at(int index) const;
    // The first profile whose name equals name without regard to case, or null.
    Profile* find(const char* name) const;
    // Index of profile in the list, or -1.
    int indexOf(const Profile* profile) const;
    Profile* current() const { return m_current; }
    int count() const { return m_count; }
    // Not owned by this call; may be null.
    void setCurrent(Profile* profile) { m_current = profile; }
    // The profile at index becomes current (a profile without lives left gets 4 again) and its
    // name goes to gSelectedProfileName; null, changing nothing, outside the list.
    Profile* selectByIndex(int index);
    // The profile found by name becomes current and its name goes to gSelectedProfileName; null,
    // changing nothing, when none has that name.
    Profile* selectByName(const char* name);
    // gSelectedProfileName = gDefaultProfileName.
    void loadSelectedName();

    Profile* first() const { return m_head.get(); }

private:
    std::unique_ptr<Profile> m_head;
    int m_count = 0;
    Profile* m_current = nullptr; // not owned
};

extern ProfileList gProfileList;
// The name of the profile to select.
extern String gSelectedProfileName;

// A new profile of that name read from its file; null when it does not load.
std::unique_ptr<Profile> loadProfileFile(const char* name);
// Removes the profile's file from the profiles folder, then rescans gProfileList; false (no
// rescan) when name is not a plain name or the file cannot be removed.
bool deleteProfile(const char* name);
