# Thin front over CMake. The two everyday commands:
#   make demo   installs what is missing, builds, renders the built-in demo to demo.wav
#   make test   installs what is missing, builds, runs every test
BUILD ?= build
JOBS  ?= $(shell nproc)
PREFIX ?= $(HOME)/.local
CMAKE_FLAGS ?=

.PHONY: all deps configure build demo test install clean

all: build

deps:
	scripts/install-deps

configure:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: deps build
	$(BUILD)/cli/tessivar demo demo.wav

test: deps
	BUILD=$(BUILD) scripts/run-tests

install: deps build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
