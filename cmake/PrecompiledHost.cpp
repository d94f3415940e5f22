// Compiled only to make the precompiled header its folder's tests share.
