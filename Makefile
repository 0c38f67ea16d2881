# Thin front over CMake. The two everyday commands:
#   make demo   installs the Debian packages the product needs, builds the plug-ins and the
#               tool (no tests), installs them (the LV2 bundle into ~/.lv2, the VST3 bundle
#               into ~/.vst3, the tool into $(PREFIX)/bin), renders the built-in demo to
#               demo.wav and says where it all is
#   make test   installs the packages of the tests and their hosts, builds everything and
#               runs every test stage (scripts/run-tests)
BUILD ?= build
JOBS  ?= $(shell nproc)
PREFIX ?= $(HOME)/.local
LV2_INSTALL_DIR ?= $(HOME)/.lv2
VST3_INSTALL_DIR ?= $(HOME)/.vst3
VST3_PRESET_INSTALL_DIR ?= $(HOME)/.vst3/presets/Vellacor/Tessivar
CMAKE_FLAGS ?=

.PHONY: all deps configure build demo test install clean

all: build

deps:
	scripts/install-deps

configure:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DLV2_INSTALL_DIR=$(LV2_INSTALL_DIR) -DVST3_INSTALL_DIR=$(VST3_INSTALL_DIR) \
	  -DVST3_PRESET_INSTALL_DIR="$(VST3_PRESET_INSTALL_DIR)" $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo:
	@BUILD=$(BUILD) JOBS=$(JOBS) PREFIX=$(PREFIX) LV2_INSTALL_DIR=$(LV2_INSTALL_DIR) \
	  VST3_INSTALL_DIR=$(VST3_INSTALL_DIR) VST3_PRESET_INSTALL_DIR="$(VST3_PRESET_INSTALL_DIR)" \
	  CMAKE_FLAGS="$(CMAKE_FLAGS)" scripts/demo

test:
	scripts/install-deps --tests
	BUILD=$(BUILD) scripts/run-tests -j $(JOBS)

install: deps build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
