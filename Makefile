# Thin front over CMake. The two everyday commands:
#   make demo   installs what is missing, builds, installs (the LV2 bundle into ~/.lv2, the
#               VST3 bundle into ~/.vst3, the tool into $(PREFIX)), renders the built-in
#               demo to demo.wav
#   make test   installs what is missing, builds, runs every test
BUILD ?= build
JOBS  ?= $(shell nproc)
PREFIX ?= $(HOME)/.local
LV2_INSTALL_DIR ?= $(HOME)/.lv2
VST3_INSTALL_DIR ?= $(HOME)/.vst3
CMAKE_FLAGS ?=

.PHONY: all deps configure build demo test install clean

all: build

deps:
	scripts/install-deps

configure:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DLV2_INSTALL_DIR=$(LV2_INSTALL_DIR) -DVST3_INSTALL_DIR=$(VST3_INSTALL_DIR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: install
	$(BUILD)/cli/tessivar demo demo.wav

test: deps
	BUILD=$(BUILD) scripts/run-tests

install: deps build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
