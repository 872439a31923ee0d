// The host window.
#pragma once
